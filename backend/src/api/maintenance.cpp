/*
 * Deletes outdated bookkeeping rows from four tables in one script on one leased connection.
 */
#include "api/maintenance.hpp"

#include <iostream>

namespace vorel::api {

void purge_expired(Context& ctx) {
  try {
    auto lease = ctx.pool.acquire();
    lease->exec_script(
        "DELETE FROM private.idempotency_keys WHERE created_at < now() - interval '48 hours';"
        "DELETE FROM private.rate_limits WHERE window_start < now() - interval '1 hour';"
        "DELETE FROM auth.refresh_tokens WHERE expires_at < now() - interval '1 day';"
        "DELETE FROM auth.one_time_tokens WHERE expires_at < now() - interval '1 day'");
  } catch (const std::exception& e) {
    // A failure is logged and goes no further, so the caller carries on and the rows stay.
    std::cerr << "[maintenance] " << e.what() << std::endl;
  }
}

}  // namespace vorel::api
