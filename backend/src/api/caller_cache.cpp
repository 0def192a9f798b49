#include "api/caller_cache.hpp"

namespace vorel::api {

std::optional<auth::Caller> CallerCache::find(const std::string& token, std::int64_t now) {
  std::lock_guard lock(mu_);
  const auto it = entries_.find(token);
  if (it == entries_.end() || it->second.expires <= now) return std::nullopt;
  return it->second.caller;
}

// When full, expired tokens go first; if every token is still live, all go, and the next request of
// each caller verifies its token again.
void CallerCache::keep(const std::string& token, const auth::Caller& caller, std::int64_t expires, std::int64_t now) {
  std::lock_guard lock(mu_);
  if (entries_.size() >= kCapacity) {
    std::erase_if(entries_, [now](const auto& entry) { return entry.second.expires <= now; });
    if (entries_.size() >= kCapacity) entries_.clear();
  }
  entries_.insert_or_assign(token, Entry{caller, expires});
}

}  // namespace vorel::api
