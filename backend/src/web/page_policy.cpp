#include "web/page_policy.hpp"

#include <sodium.h>

namespace vorel::web {
namespace {

std::string hash_source(std::string_view block) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(block.data()), block.size());
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string(" 'sha256-") + text + "'";
}

// The hash sources of every inline `<tag>` block of the page (those without a src attribute).
std::string inline_blocks(std::string_view html, std::string_view tag) {
  const std::string open = "<" + std::string(tag);
  const std::string close = "</" + std::string(tag) + ">";
  std::string sources;
  for (auto at = html.find(open); at != std::string_view::npos; at = html.find(open, at + 1)) {
    const auto body = html.find('>', at);
    if (body == std::string_view::npos) break;
    const auto end = html.find(close, body);
    if (end == std::string_view::npos) break;
    if (html.substr(at, body - at).find(" src=") != std::string_view::npos) continue;
    sources += hash_source(html.substr(body + 1, end - body - 1));
  }
  return sources;
}

}  // namespace

std::string origin_of(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  return url.substr(0, url.find('/', scheme + 3));
}

std::string page_policy(std::string_view html, const PolicySources& sources) {
  return "default-src 'self'; script-src 'self'" + std::string(sources.wasm ? " 'wasm-unsafe-eval'" : "") +
         inline_blocks(html, "script") + "; style-src 'self'" + inline_blocks(html, "style") +
         "; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' " + sources.backend + " " +
         sources.gateway + "; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

}  // namespace vorel::web
