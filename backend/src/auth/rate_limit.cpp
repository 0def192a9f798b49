#include "auth/rate_limit.hpp"

namespace vorel::auth {

bool allow(db::Connection& conn, const std::string& bucket, int per_minute) {
  if (per_minute <= 0) return true;
  const auto r = conn.exec(
      "INSERT INTO private.rate_limits (bucket, window_start, hits) VALUES ($1, date_trunc('minute', now()), 1) "
      "ON CONFLICT (bucket, window_start) DO UPDATE SET hits = private.rate_limits.hits + 1 RETURNING hits",
      {bucket});
  return std::stoi(r.get(0, 0)) <= per_minute;
}

}  // namespace vorel::auth
