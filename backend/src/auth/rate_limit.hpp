#pragma once
// Fixed one-minute windows kept in the database, so several server processes share them.
#include <string>

#include "db/pool.hpp"

namespace vorel::auth {

// Counts one hit on `bucket`; true while the bucket stays within `per_minute` (0 = unlimited).
bool allow(db::Connection& conn, const std::string& bucket, int per_minute);

}  // namespace vorel::auth
