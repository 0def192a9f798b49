// Decides whether an access token admits a socket to a store's events.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::gateway {

struct TokenCheck {
  bool accepted = false;
  std::string merchant_id;  // when accepted
  std::int64_t expires_at = 0;  // seconds since the epoch, when accepted
  std::string error;        // the AUTH_ERROR text, when refused
};

TokenCheck check_token(std::string_view token, std::string_view secret,
                       std::chrono::system_clock::time_point now);

}  // namespace vorel::gateway
