#pragma once
// HS256 JSON Web Tokens: the access tokens the accounts service issues and every endpoint
// (HTTP and the gateway) verifies.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorel::auth {

struct Claims {
  std::string sub;                          // account id
  std::string email;
  std::string role;                         // "authenticated"
  std::int64_t exp = 0;                     // seconds since the epoch
  std::int64_t iat = 0;
  std::optional<std::string> merchant_id;   // app_metadata.merchant_id, absent before a store exists
  nlohmann::json payload;                   // the whole verified payload, as PostgreSQL sees it
};

// Signs `payload` (a JSON object) with HS256.
std::string sign_jwt(const nlohmann::json& payload, std::string_view secret);

// Checks shape, algorithm, signature (constant time) and expiry; nullopt for anything wrong.
std::optional<Claims> verify(std::string_view token, std::string_view secret,
                             std::chrono::system_clock::time_point now);

}  // namespace vorel::auth
