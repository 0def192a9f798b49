#pragma once
// Argon2id password hashes (libsodium's encoded form, parameters stored in the hash).
#include <string>

namespace vorel::auth {

std::string hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);
// Spends the time of one verification, so unknown addresses answer as slowly as known ones.
void burn_verification(const std::string& password);

}  // namespace vorel::auth
