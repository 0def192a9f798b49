/*
 * Each function queues one set_config statement with defer, so it travels with the next statement
 * sent; the `true` flags end the settings with the surrounding transaction.
 */
#include "db/scope.hpp"

namespace vorel::db {

void become(Connection& conn, const std::string& role, const std::string& claims_json, int statement_timeout_ms) {
  conn.defer(
      "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
      "set_config('statement_timeout', $3, true)",
      {role, claims_json, std::to_string(statement_timeout_ms)});
}

void unbecome(Connection& conn) {
  conn.defer("SELECT set_config('role', 'none', true), set_config('request.jwt.claims', '', true)");
}

}  // namespace vorel::db
