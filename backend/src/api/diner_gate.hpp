#pragma once
// The diners' procedures, reached with nothing but the code printed on a table. Codes are short
// enough to guess at, so unknown codes are counted per client address and in all, and once either
// count runs over, unknown codes get 429 for the rest of the minute. A valid code is always served:
// diners behind one router, or at other stores, never pay for someone else's misses. The server's
// bounds on what one table may send travel with each call. A successful call carries a live ticket:
// the gateway admits its bearer to that table session's events only.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "api/context.hpp"
#include "auth/caller.hpp"
#include "http/message.hpp"

namespace vorel::api {

// Fixed one-minute windows in memory; a burst is logged once per window.
class TokenMisses {
 public:
  using Clock = std::chrono::steady_clock;
  TokenMisses(int per_address, int total) : per_address_(per_address), total_(total) {}

  // Counts an unknown code; true when the address or everyone is over the allowance this minute.
  [[nodiscard]] bool miss(const std::string& address, Clock::time_point now);

 private:
  void roll(Clock::time_point now);

  int per_address_;
  int total_;
  std::mutex mutex_;
  std::int64_t window_ = -1;
  int all_ = 0;
  bool total_logged_ = false;
  std::unordered_map<std::string, int> by_address_;
};

class DinerGate {
 public:
  explicit DinerGate(Context& ctx);
  http::Response handle(const http::Request& req, const auth::Caller& caller, const std::string& name,
                        const std::string& client);

 private:
  http::Response answer(const http::Request& req, const auth::Caller& caller, const std::string& name,
                        const std::string& client);

  Context& ctx_;
  TokenMisses misses_;
  std::string claims_;  // an anonymous caller's claims, with the bounds per table
};

inline bool is_diner_call(const std::string& name) { return name.rfind("diner_", 0) == 0; }

}  // namespace vorel::api
