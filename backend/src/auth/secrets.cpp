/*
 * Makes random text tokens, hashes text to hex and compares strings without leaking where they
 * differ.
 */
#include "auth/secrets.hpp"

#include <vector>

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sodium.h>

#include "util/base64url.hpp"

namespace vorel::auth {

std::string random_token(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return util::base64url_encode(raw);
}

// Each byte gives two lowercase digits, high half first: 0xa7 becomes "a7". The result is always
// 64 characters.
std::string sha256_hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// The size test comes first because CRYPTO_memcmp reads the same number of bytes from both
// strings.
bool equal_constant_time(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vorel::auth
