#pragma once
// Random one-time secrets (refresh tokens, recovery links) and the digests they are stored as.
#include <string>

namespace vorel::auth {

std::string random_token(std::size_t bytes = 32);  // base64url text
std::string sha256_hex(const std::string& text);
bool equal_constant_time(const std::string& a, const std::string& b);

}  // namespace vorel::auth
