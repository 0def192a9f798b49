// square-webhook: Square's terminal checkout notifications. Each is checked against Square's
// signature (HMAC-SHA256 of the notification address followed by the body, base64), then handed to
// the database once per event: a completed checkout records its payment through the payment procedure.
#include <cstdio>

#include <sodium.h>

#include "functions/modules/square_common.hpp"
#include "http/message.hpp"
#include "util/json_text.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

// Address and body are fed to the HMAC one after the other with nothing between them. The address
// must match the signed one to the last character, or the result differs.
std::string signature_of(const std::string& key, const std::string& url, const std::string& body) {
  crypto_auth_hmacsha256_state st;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(url.data()), url.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  crypto_auth_hmacsha256_final(&st, mac);
  std::string out(sodium_base64_encoded_len(sizeof mac, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), mac, sizeof mac, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

bool signed_by_square(const Settings& s, const http::Request& req) {
  // Without a configured key no notification passes, since an HMAC under an empty key would prove
  // nothing about the sender.
  if (s.webhook_key.empty()) return false;
  const std::string given = http::header(req, "x-square-hmacsha256-signature");
  const std::string expected = signature_of(s.webhook_key, s.webhook_url, req.body());
  // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
  // texts. It takes equal time wherever they differ, which plain == does not promise.
  return given.size() == expected.size() && sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// A missing field and one that is not a string both give "", so the caller tests for required
// fields with empty() alone.
std::string text(const json& o, const char* field) {
  const auto it = o.find(field);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

http::Response webhook(const PublicCall& call) {
  const Settings s = settings_of(call);
  if (call.req.method() != http::bhttp::verb::post) throw http::HttpError(405, "method_not_allowed", "Notifications are POSTed");
  if (!signed_by_square(s, call.req)) throw http::HttpError(401, "bad_signature", "The notification's signature does not match");
  // Parsing comes after the signature check, which needs the body byte for byte as it arrived.
  const json event = util::parse_json_or_discarded(call.req.body());
  if (!event.is_object()) throw http::HttpError(400, "invalid_json", "The notification is not JSON");
  const std::string type = text(event, "type");
  // Other event types are acknowledged with 200 and never reach the database.
  if (type.rfind("terminal.checkout.", 0) != 0) return http::json_response(call.req, 200, R"({"outcome":"ignored"})");
  const json checkout = event.value("data", json::object()).value("object", json::object()).value("checkout", json::object());
  const json money = checkout.value("amount_money", json::object());
  if (text(event, "event_id").empty() || text(checkout, "id").empty() || !money.value("amount", json()).is_number_integer())
    throw http::HttpError(400, "invalid_request", "The notification lacks its event, checkout or amount");
  // The integer check above also proves that the key exists, which [] on a const object requires.
  const long long cents = money["amount"].get<long long>();
  char amount[32];
  // Cents become a decimal text without floating point: 1234 gives "12.34" and 5 gives "0.05".
  std::snprintf(amount, sizeof amount, "%lld.%02lld", cents / 100, cents % 100);
  auto lease = call.ctx.pool.acquire();
  db::Transaction tx(*lease);
  const std::string outcome = lease->exec("SELECT private.square_checkout_event($1, $2, $3, $4::numeric)::text",
                                          {text(event, "event_id"), text(checkout, "id"), text(checkout, "status"), std::string(amount)})
                                  .get(0, 0);
  // The commit comes before the answer, so Square gets its 200 only once the event's work is
  // stored.
  tx.commit();
  return http::json_response(call.req, 200, outcome);
}

// Initialising this constant registers the route at program start; nothing else refers to webhook.
const bool registered = register_public_route("square-webhook", webhook);

}  // namespace
}  // namespace vorel::functions::square
