#pragma once
// Exactly-once delivery for requests carrying an Idempotency-Key: the key is claimed inside the
// request's own transaction, so the answer is stored if and only if the work committed.
#include <optional>
#include <string>

#include "db/pool.hpp"

namespace vorel::idempotency {

struct Stored {
  int status;
  std::string body;
};

struct KeyMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Must run inside an open transaction as the server's own role. Answers the stored response of an
// earlier request with this key and caller; nullopt when the key is new (it is now claimed, and a
// concurrent request with the same key waits for this transaction). Throws KeyMismatch when the key
// was used for a different request.
std::optional<Stored> claim(db::Connection& conn, const std::string& key, const std::string& caller,
                            const std::string& fingerprint);

void store(db::Connection& conn, const std::string& key, const std::string& caller, const Stored& answer);

// Keys are kept at least this long.
inline constexpr int kRetentionHours = 48;

}  // namespace vorel::idempotency
