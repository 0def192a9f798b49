#pragma once
// A store's Square link on this server: OAuth states, and the seller's tokens sealed with
// libsodium (key from VOREL_SQUARE_TOKEN_KEY) before they reach the database. Tokens are renewed
// shortly before they expire. Nothing here logs or answers a token.
#include <optional>
#include <string>

#include "db/pool.hpp"
#include "functions/modules/square_client.hpp"

namespace vorel::functions::square {

// A fresh random OAuth state (sent to Square) and the hash kept of it.
struct State {
  std::string value, hash;
};
State new_state();
std::string state_hash(const std::string& state);

std::string seal(const std::string& key_b64, const std::string& plain);
std::string unseal(const std::string& key_b64, const std::string& sealed_b64);

struct Link {
  std::string access, seller, device;
};

// Records a new state for the store; it is good for `ttl_seconds` and one use.
void begin_authorisation(db::Connection& conn, const std::string& merchant_id, const State& state,
                         const std::string& app_origin, int ttl_seconds);
// Saves the link the state's authorisation produced; SquareError when its seller is another store's.
void store_link(db::Connection& conn, const Settings& s, const std::string& hash, const Tokens& tokens);
// The Terminal a device code paired becomes the store's checkout device.
void save_paired_device(db::Connection& conn, const std::string& merchant_id, const std::string& device_id);
// Forgets the link and its tokens (true when there was one); call only once Square has revoked them.
bool remove_link(db::Connection& conn, const std::string& merchant_id);
// The store's link with a usable access token (renewed first when it is about to expire);
// SquareError when the store is not linked.
Link current_link(db::Connection& conn, const Settings& s, const Sender& send, const std::string& merchant_id);

}  // namespace vorel::functions::square
