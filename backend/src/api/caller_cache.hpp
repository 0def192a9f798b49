#pragma once
// Callers already resolved from their access tokens, kept until each token expires. A console sends
// the same token with every request, and checking its signature and reading its claims cost more
// than a small read's own work. Only verified tokens are kept.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "auth/caller.hpp"

namespace vorel::api {

class CallerCache {
 public:
  // `now` and `expires` in seconds since the epoch; a token is spent at its expiry second.
  std::optional<auth::Caller> find(const std::string& token, std::int64_t now);
  void keep(const std::string& token, const auth::Caller& caller, std::int64_t expires, std::int64_t now);

  static constexpr std::size_t kCapacity = 4096;

 private:
  struct Entry {
    auth::Caller caller;
    std::int64_t expires;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vorel::api
