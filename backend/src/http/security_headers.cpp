#include "http/security_headers.hpp"

namespace vorel::http {
namespace {

constexpr const char* kPolicyHeader = "Content-Security-Policy";
constexpr const char* kInertPolicy = "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; sandbox";

}  // namespace

void add_security_headers(Response& res) {
  res.set("X-Content-Type-Options", "nosniff");
  // Page addresses carry table codes and reset links.
  res.set("Referrer-Policy", "no-referrer");
  res.set("X-Frame-Options", "DENY");
  if (res.find(kPolicyHeader) == res.end()) res.set(kPolicyHeader, kInertPolicy);
}

}  // namespace vorel::http
