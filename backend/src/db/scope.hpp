#pragma once
// Switches an open transaction to the caller's database role and claims, so row-level security
// decides what the statement may see and change.
#include <string>

#include "db/pool.hpp"

namespace vorel::db {

void become(Connection& conn, const std::string& role, const std::string& claims_json, int statement_timeout_ms);
// Back to the server's own role inside the same transaction (for bookkeeping after the statement).
void unbecome(Connection& conn);

}  // namespace vorel::db
