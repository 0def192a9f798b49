#pragma once
// Fixed one-minute windows kept in the database, so the limit holds across every instance exactly.
// Each instance also counts its own hits: once they alone pass the limit within the minute, the
// bucket is refused without a database round trip (an instance's hits are a part of the total).
#include <string>

#include "db/pool.hpp"

namespace vorel::auth {

// Counts one hit on `bucket`; true while the bucket stays within `per_minute` (0 = unlimited).
bool allow(db::Connection& conn, const std::string& bucket, int per_minute);

}  // namespace vorel::auth
