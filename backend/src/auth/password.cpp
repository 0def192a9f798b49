/*
 * Hashes and checks passwords through libsodium, with a decoy check for when there is no stored
 * hash.
 */
#include "auth/password.hpp"

#include <stdexcept>

#include <sodium.h>

namespace vorel::auth {
namespace {

// OWASP's Argon2id baseline: 19 MiB, two passes.
constexpr unsigned long long kOps = 2;
// libsodium takes bytes: 19 * 1024 * 1024 = 19,922,944. Existing hashes still verify after a
// change here, because verification reads the cost from the hash.
constexpr std::size_t kMem = 19u * 1024u * 1024u;

}  // namespace

std::string hash_password(const std::string& password) {
  char out[crypto_pwhash_argon2id_STRBYTES];
  if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), kOps, kMem) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(const std::string& hash, const std::string& password) {
  return crypto_pwhash_argon2id_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The dummy is hashed once, on the first call, with the same cost settings as new passwords, so
// that the work matches a real check.
void burn_verification(const std::string& password) {
  static const std::string dummy = hash_password("not a real password");
  verify_password(dummy, password);
}

}  // namespace vorel::auth
