/*
 * Signs JSON payloads as HS256 tokens and checks tokens against the same secret. Signing joins the
 * encoded header and body and appends their HMAC. Verifying recomputes that HMAC over the received
 * text and reads the payload into Claims once it matches. Failures of shape, signature or expiry
 * come back as nullopt, with no reason given.
 */
#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "util/base64url.hpp"
#include "util/json_text.hpp"

namespace vorel::auth {
namespace {

// The buffer fits the largest OpenSSL digest; `len` comes back as 32 for SHA-256 and cuts the
// string, so zero bytes inside the MAC are kept.
std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len);
  return std::string(reinterpret_cast<const char*>(mac), len);
}

// Valid JSON that is not an object, such as an array, is refused too, so callers can look up keys
// directly.
std::optional<nlohmann::json> decode_part(std::string_view part) {
  auto raw = util::base64url_decode(part);
  if (!raw) return std::nullopt;
  auto parsed = util::parse_json_or_discarded(*raw);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// `sub` and an integer `exp` are required. The other claims keep their defaults when absent or of
// the wrong type, so callers must check the ones they depend on.
std::optional<Claims> claims_of(const nlohmann::json& p) {
  Claims c;
  const auto sub = p.find("sub");
  const auto exp = p.find("exp");
  if (sub == p.end() || !sub->is_string() || exp == p.end() || !exp->is_number_integer()) return std::nullopt;
  c.sub = sub->get<std::string>();
  c.exp = exp->get<std::int64_t>();
  if (auto it = p.find("iat"); it != p.end() && it->is_number_integer()) c.iat = it->get<std::int64_t>();
  if (auto it = p.find("email"); it != p.end() && it->is_string()) c.email = it->get<std::string>();
  if (auto it = p.find("role"); it != p.end() && it->is_string()) c.role = it->get<std::string>();
  if (auto am = p.find("app_metadata"); am != p.end() && am->is_object()) {
    if (auto m = am->find("merchant_id"); m != am->end() && m->is_string()) c.merchant_id = m->get<std::string>();
  }
  c.payload = p;
  return c;
}

}  // namespace

// The signature covers the encoded text, dot included, which is why verify() hashes the received
// characters and never re-encodes the JSON.
std::string sign_jwt(const nlohmann::json& payload, std::string_view secret) {
  const std::string header = util::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  const std::string body = util::base64url_encode(payload.dump());
  const std::string signing_input = header + "." + body;
  return signing_input + "." + util::base64url_encode(hmac_sha256(secret, signing_input));
}

std::optional<Claims> verify(std::string_view token, std::string_view secret,
                             std::chrono::system_clock::time_point now) {
  if (secret.empty() || token.size() > 8192) return std::nullopt;
  const auto dot1 = token.find('.');
  if (dot1 == std::string_view::npos) return std::nullopt;
  const auto dot2 = token.find('.', dot1 + 1);
  // Exactly two dots are allowed; a third refuses the token.
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) return std::nullopt;

  const auto header = decode_part(token.substr(0, dot1));
  if (!header || header->value("alg", "") != "HS256") return std::nullopt;

  const auto given = util::base64url_decode(token.substr(dot2 + 1));
  const std::string expected = hmac_sha256(secret, token.substr(0, dot2));
  // CRYPTO_memcmp takes one length for both buffers, so the sizes must be known equal first.
  if (!given || given->size() != expected.size() ||
      CRYPTO_memcmp(given->data(), expected.data(), expected.size()) != 0)
    return std::nullopt;

  // With dots at 10 and 40, the payload starts at 11 and is 29 characters long.
  const auto payload = decode_part(token.substr(dot1 + 1, dot2 - dot1 - 1));
  if (!payload) return std::nullopt;
  auto claims = claims_of(*payload);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // There is no leeway: a token with exp 100 passes at second 99 and is refused at 100.
  if (!claims || claims->exp <= seconds) return std::nullopt;
  return claims;
}

}  // namespace vorel::auth
