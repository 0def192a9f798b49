/*
 * Claims a key by inserting its row and reads the existing row when the insert hits a conflict, so
 * the database decides which request does the work. The request that gets nullopt does the work,
 * then calls store on the same connection before committing.
 */
#include "idempotency/store.hpp"

namespace vorel::idempotency {

std::optional<Stored> claim(db::Connection& conn, const std::string& key, const std::string& caller,
                            const std::string& fingerprint) {
  const auto inserted = conn.exec(
      "INSERT INTO private.idempotency_keys (key, caller, fingerprint) VALUES ($1, $2, $3) "
      "ON CONFLICT (caller, key) DO NOTHING RETURNING 1",
      {key, caller, fingerprint});
  if (inserted.rows() == 1) return std::nullopt;
  const auto r = conn.exec(
      "SELECT fingerprint, status, body FROM private.idempotency_keys WHERE caller = $1 AND key = $2",
      {caller, key});
  // Status stays null until store fills it in, so a claim that was committed without an answer is
  // refused here.
  if (r.rows() != 1 || r.is_null(0, 1)) throw KeyMismatch("Idempotency-Key is in use by an unfinished request");
  if (r.get(0, 0) != fingerprint) throw KeyMismatch("Idempotency-Key was already used for a different request");
  return Stored{std::stoi(r.get(0, 1)), r.get(0, 2)};
}

void store(db::Connection& conn, const std::string& key, const std::string& caller, const Stored& answer) {
  conn.exec("UPDATE private.idempotency_keys SET status = $3, body = $4 WHERE caller = $1 AND key = $2",
            {caller, key, std::to_string(answer.status), answer.body});
}

}  // namespace vorel::idempotency
