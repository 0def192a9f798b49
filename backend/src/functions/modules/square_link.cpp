#include "functions/modules/square_link.hpp"

#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace vorel::functions::square {
namespace {

constexpr int kRenewSeconds = 24 * 3600;  // renew a day ahead: Square's tokens last 30 days

std::string to_base64(const unsigned char* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing NUL, which is dropped here: 32 bytes give 45, then 44
  // characters.
  out.resize(out.size() - 1);
  return out;
}

std::vector<unsigned char> from_base64(const std::string& text) {
  std::vector<unsigned char> out(text.size());
  std::size_t size = 0;
  // PostgreSQL breaks its base64 into lines.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    throw SquareError("stored Square data is damaged");
  out.resize(size);
  return out;
}

std::vector<unsigned char> key_of(const std::string& key_b64) {
  std::vector<unsigned char> key;
  // The decoding error is swallowed so that a badly written key ends in the message below, which
  // names the setting, and not in the one about damaged stored data.
  try {
    key = from_base64(key_b64);
  } catch (const SquareError&) {
  }
  if (key.size() != crypto_secretbox_KEYBYTES)
    throw SquareError("VOREL_SQUARE_TOKEN_KEY must be 32 bytes written in base64");
  return key;
}

}  // namespace

State new_state() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  std::string value(sodium_base64_encoded_len(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(value.data(), value.size(), raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  value.resize(value.size() - 1);
  // The hash is taken over the 43 characters sent to Square, not the 32 raw bytes, so a state that
  // comes back can be hashed as it stands.
  return {value, state_hash(value)};
}

std::string state_hash(const std::string& state) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(state.data()), state.size());
  return to_base64(digest, sizeof digest);
}

std::string seal(const std::string& key_b64, const std::string& plain) {
  const auto key = key_of(key_b64);
  // Layout: 24-byte nonce, 16-byte tag, then the ciphertext, so a 10-byte token takes 50 bytes
  // before base64. The nonce is random for each call and stored in front because opening needs it.
  std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), out.data(), key.data());
  return to_base64(out.data(), out.size());
}

std::string unseal(const std::string& key_b64, const std::string& sealed_b64) {
  const auto key = key_of(key_b64);
  const auto box = from_base64(sealed_b64);
  // Exactly 40 bytes passes, being a sealed empty text; anything shorter would make the
  // subtraction below wrap round.
  if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) throw SquareError("stored Square data is damaged");
  std::string plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box.data() + crypto_secretbox_NONCEBYTES,
                                 box.size() - crypto_secretbox_NONCEBYTES, box.data(), key.data()) != 0)
    throw SquareError("The stored Square authorisation cannot be read with this server's key; connect Square again");
  return plain;
}

void begin_authorisation(db::Connection& conn, const std::string& merchant_id, const State& state,
                         const std::string& app_origin, int ttl_seconds) {
  conn.exec("SELECT private.pos_oauth_begin($1::uuid, decode($2, 'base64'), $3, $4::integer)",
            {merchant_id, state.hash, app_origin, std::to_string(ttl_seconds)});
}

void store_link(db::Connection& conn, const Settings& s, const std::string& hash, const Tokens& tokens) {
  const std::string answer = conn.exec(
      "SELECT private.pos_link_store(decode($1, 'base64'), $2, decode($3, 'base64'), decode($4, 'base64'), $5::timestamptz)::text",
      {hash, tokens.seller, seal(s.token_key, tokens.access), seal(s.token_key, tokens.refresh), tokens.expires_at}).get(0, 0);
  const nlohmann::json stored = nlohmann::json::parse(answer);
  if (!stored.value("success", false)) throw SquareError(stored.value("message", "The Square link could not be saved"));
}

void save_paired_device(db::Connection& conn, const std::string& merchant_id, const std::string& device_id) {
  conn.exec("SELECT private.pos_device_paired($1::uuid, $2)", {merchant_id, device_id});
}

bool remove_link(db::Connection& conn, const std::string& merchant_id) {
  return conn.exec("SELECT private.pos_link_remove($1::uuid)", {merchant_id}).get(0, 0) == "t";
}

Link current_link(db::Connection& conn, const Settings& s, const Sender& send, const std::string& merchant_id) {
  const db::Result r = conn.exec(
      "SELECT encode(access_token, 'base64'), encode(refresh_token, 'base64'), seller, device_id, "
      "expires_at < now() + make_interval(secs => $2::integer) FROM private.pos_credentials_of($1::uuid)",
      {merchant_id, std::to_string(kRenewSeconds)});
  if (r.rows() == 0) throw SquareError("Square is not connected for this store");
  // The access token is opened even when it is about to be replaced, so a wrong key fails before
  // Square is asked for anything.
  Link link{unseal(s.token_key, r.get(0, 0)), r.opt(0, 2).value_or(""), r.opt(0, 3).value_or("")};
  if (r.get(0, 4) == "t" && !r.is_null(0, 1)) {
    const Tokens renewed = refresh(s, send, unseal(s.token_key, r.get(0, 1)));
    // A renewal without a new refresh token passes an empty Param, because seal would turn "" into
    // 40 bytes that look like a stored token.
    conn.exec("SELECT private.pos_credentials_renew($1::uuid, decode($2, 'base64'), decode($3, 'base64'), $4::timestamptz)",
              {merchant_id, seal(s.token_key, renewed.access),
               renewed.refresh.empty() ? db::Param() : db::Param(seal(s.token_key, renewed.refresh)), renewed.expires_at});
    link.access = renewed.access;
  }
  return link;
}

}  // namespace vorel::functions::square
