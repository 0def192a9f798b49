#include "auth/rate_limit.hpp"

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace vorel::auth {
namespace {

// This instance's hits per bucket in the current minute; emptied when the minute turns.
class LocalCounts {
 public:
  // Counts a hit; true when this instance alone is already over `per_minute`.
  bool over(const std::string& bucket, int per_minute) {
    const auto minute = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    const std::lock_guard lock(mutex_);
    if (minute != minute_) {
      hits_.clear();
      minute_ = minute;
    }
    return ++hits_[bucket] > per_minute;
  }

 private:
  std::mutex mutex_;
  std::chrono::sys_time<std::chrono::minutes> minute_{};
  std::unordered_map<std::string, int> hits_;
};

LocalCounts& local_counts() {
  static LocalCounts counts;
  return counts;
}

}  // namespace

bool allow(db::Connection& conn, const std::string& bucket, int per_minute) {
  if (per_minute <= 0) return true;
  if (local_counts().over(bucket, per_minute)) return false;
  const auto r = conn.exec(
      "INSERT INTO private.rate_limits (bucket, window_start, hits) VALUES ($1, date_trunc('minute', now()), 1) "
      "ON CONFLICT (bucket, window_start) DO UPDATE SET hits = private.rate_limits.hits + 1 RETURNING hits",
      {bucket});
  return std::stoi(r.get(0, 0)) <= per_minute;
}

}  // namespace vorel::auth
