#include "gateway/token_check.hpp"

#include "auth/jwt.hpp"

namespace vorel::gateway {
namespace {

constexpr std::string_view kStaffRole = "authenticated";

TokenCheck refused(std::string error) {
  TokenCheck check;
  check.error = std::move(error);
  return check;
}

}  // namespace

TokenCheck check_token(std::string_view token, std::string_view secret,
                       std::chrono::system_clock::time_point now) {
  if (token.empty()) return refused("Missing token");
  const auto claims = auth::verify(token, secret, now);
  if (!claims) return refused("Invalid or expired token");
  // The secret also signs diner tickets and API keys; only a staff sign-in may follow a store's events.
  if (claims->role != kStaffRole) return refused("Only staff accounts can connect as a console");
  if (!claims->merchant_id || claims->merchant_id->empty()) {
    return refused("No store is linked to this account");
  }
  TokenCheck check;
  check.accepted = true;
  check.merchant_id = *claims->merchant_id;
  check.expires_at = claims->exp;
  return check;
}

}  // namespace vorel::gateway
