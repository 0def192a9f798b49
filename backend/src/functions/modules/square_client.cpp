#include "functions/modules/square_client.hpp"
#include "http/query_string.hpp"

#include <sstream>

#include "util/json_text.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

constexpr const char* kVersion = "Square-Version: 2025-01-23";
constexpr int kMaxPages = 200;

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    const auto b = part.find_first_not_of(' ');
    const auto e = part.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
  }
  return out;
}

// Square's own words for a refusal, else its status; never the request.
std::string refusal(long status, const json& doc) {
  if (doc.is_object()) {
    if (doc.contains("errors") && doc["errors"].is_array() && !doc["errors"].empty()) {
      const json& e = doc["errors"][0];
      if (e.is_object() && e.contains("detail") && e["detail"].is_string())
        return "Square refused the request: " + e["detail"].get<std::string>();
    }
    if (doc.contains("message") && doc["message"].is_string())
      return "Square refused the request: " + doc["message"].get<std::string>();
  }
  return "Square answered with status " + std::to_string(status);
}

json exchange(const Sender& send, OutboundRequest request) {
  request.headers.push_back(kVersion);
  request.headers.push_back("Accept: application/json");
  if (!request.body.empty()) request.headers.push_back("Content-Type: application/json");
  OutboundAnswer answer;
  try {
    answer = send(request);
  } catch (const OutboundError&) {
    throw SquareError("Square could not be reached");
  }
  const json doc = util::parse_json_or_discarded(answer.body);
  if (answer.status < 200 || answer.status >= 300) throw SquareError(refusal(answer.status, doc));
  if (!doc.is_object()) throw SquareError("Square gave an answer that is not JSON");
  return doc;
}

json api(const Settings& s, const Sender& send, const std::string& method, const std::string& path,
         const std::string& access, const std::string& body = {}) {
  OutboundRequest r;
  r.method = method;
  r.url = s.base_url + path;
  r.body = body;
  r.headers.push_back("Authorization: Bearer " + access);
  return exchange(send, r);
}

std::string text(const json& doc, const char* field) {
  const auto it = doc.find(field);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Tokens tokens_of(const json& doc) {
  Tokens t{text(doc, "access_token"), text(doc, "refresh_token"), text(doc, "expires_at"), text(doc, "merchant_id")};
  if (t.access.empty() || t.expires_at.empty()) throw SquareError("Square's token answer lacks the token or its expiry");
  return t;
}

json token_request(const Settings& s, const Sender& send, json body) {
  body["client_id"] = s.app_id;
  body["client_secret"] = s.app_secret;
  OutboundRequest r;
  r.url = s.base_url + "/oauth2/token";
  r.body = body.dump();
  return exchange(send, r);
}

}  // namespace

Settings settings_from(const Lookup& setting, const std::string& public_url) {
  Settings s;
  s.base_url = setting("VOREL_SQUARE_BASE_URL");
  while (!s.base_url.empty() && s.base_url.back() == '/') s.base_url.pop_back();
  s.app_id = setting("VOREL_SQUARE_APP_ID");
  s.app_secret = setting("VOREL_SQUARE_APP_SECRET");
  s.token_key = setting("VOREL_SQUARE_TOKEN_KEY");
  s.webhook_key = setting("VOREL_SQUARE_WEBHOOK_SIGNATURE_KEY");
  s.webhook_url = setting("VOREL_SQUARE_WEBHOOK_URL");
  if (s.webhook_url.empty()) s.webhook_url = public_url + "/functions/v1/square-webhook";
  s.callback_url = public_url + "/functions/v1/square-auth/callback";
  s.app_origins = split_list(setting("VOREL_SQUARE_APP_ORIGINS"));
  return s;
}

std::string authorize_url(const Settings& s, const std::string& state) {
  const std::string scope = "MERCHANT_PROFILE_READ ITEMS_READ DEVICES_READ PAYMENTS_WRITE PAYMENTS_READ";
  return s.base_url + "/oauth2/authorize?client_id=" + http::percent_encode(s.app_id) + "&scope=" + http::percent_encode(scope) +
         "&session=false&state=" + http::percent_encode(state) + "&redirect_uri=" + http::percent_encode(s.callback_url);
}

Tokens exchange_code(const Settings& s, const Sender& send, const std::string& code) {
  const Tokens t = tokens_of(token_request(s, send, {{"grant_type", "authorization_code"}, {"code", code},
                                                     {"redirect_uri", s.callback_url}}));
  if (t.seller.empty() || t.refresh.empty()) throw SquareError("Square's token answer lacks the seller or refresh token");
  return t;
}

Tokens refresh(const Settings& s, const Sender& send, const std::string& refresh_token) {
  return tokens_of(token_request(s, send, {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}}));
}

std::vector<json> list_catalog(const Settings& s, const Sender& send, const std::string& access) {
  std::vector<json> objects;
  std::string cursor;
  for (int page = 0; page < kMaxPages; ++page) {
    std::string path = "/v2/catalog/list?types=CATEGORY%2CMODIFIER_LIST%2CITEM";
    if (!cursor.empty()) path += "&cursor=" + http::percent_encode(cursor);
    const json doc = api(s, send, "GET", path, access);
    if (doc.contains("objects")) {
      if (!doc["objects"].is_array()) throw SquareError("Square's catalogue page is malformed");
      for (const json& o : doc["objects"]) objects.push_back(o);
    }
    cursor = text(doc, "cursor");
    if (cursor.empty()) return objects;
  }
  throw SquareError("Square's catalogue has more pages than this server reads");
}

std::vector<Device> list_devices(const Settings& s, const Sender& send, const std::string& access) {
  const json doc = api(s, send, "GET", "/v2/devices", access);
  std::vector<Device> out;
  if (!doc.contains("devices")) return out;
  if (!doc["devices"].is_array()) throw SquareError("Square's device list is malformed");
  for (const json& d : doc["devices"]) {
    if (!d.is_object() || text(d, "id").empty()) continue;
    const json attributes = d.value("attributes", json::object());
    const std::string name = attributes.is_object() ? text(attributes, "name") : std::string();
    out.push_back({text(d, "id"), name.empty() ? text(d, "id") : name});
  }
  return out;
}

std::string active_location(const Settings& s, const Sender& send, const std::string& access) {
  const json doc = api(s, send, "GET", "/v2/locations", access);
  if (!doc.contains("locations") || !doc["locations"].is_array()) return {};
  for (const json& l : doc["locations"])
    if (l.is_object() && text(l, "status") == "ACTIVE" && !text(l, "id").empty()) return text(l, "id");
  return {};
}

Checkout create_terminal_checkout(const Settings& s, const Sender& send, const std::string& access,
                                  const std::string& idempotency_key, long long amount_cents,
                                  const std::string& currency, const std::string& device_id,
                                  const std::string& reference_id) {
  const json body = {{"idempotency_key", idempotency_key},
                     {"checkout", {{"amount_money", {{"amount", amount_cents}, {"currency", currency}}},
                                   {"reference_id", reference_id},
                                   {"device_options", {{"device_id", device_id}}}}}};
  const json doc = api(s, send, "POST", "/v2/terminals/checkouts", access, body.dump());
  const json checkout = doc.value("checkout", json());
  if (!checkout.is_object() || text(checkout, "id").empty()) throw SquareError("Square's checkout answer lacks the checkout");
  return {text(checkout, "id"), text(checkout, "status")};
}

Checkout cancel_terminal_checkout(const Settings& s, const Sender& send, const std::string& access, const std::string& checkout_id) {
  const json doc = api(s, send, "POST", "/v2/terminals/checkouts/" + checkout_id + "/cancel", access);
  const json checkout = doc.value("checkout", json());
  if (!checkout.is_object() || text(checkout, "id").empty()) throw SquareError("Square's cancel answer lacks the checkout");
  return {text(checkout, "id"), text(checkout, "status")};
}

}  // namespace vorel::functions::square
