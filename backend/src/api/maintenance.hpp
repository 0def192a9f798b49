#pragma once
#include "api/context.hpp"

namespace vorel::api {

// Drops expired bookkeeping rows (idempotency keys, rate-limit windows, spent tokens).
void purge_expired(Context& ctx);

}  // namespace vorel::api
