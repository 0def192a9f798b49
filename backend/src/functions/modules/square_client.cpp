#include "functions/modules/square_client.hpp"
#include "http/query_string.hpp"

#include <map>
#include <sstream>

#include "util/json_text.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

// Sent with every request so that the shape of Square's answers stays the one parsed here;
// changing it means checking the field names read below.
constexpr const char* kVersion = "Square-Version: 2025-01-23";
constexpr int kMaxPages = 200;

// Trims spaces and drops empty parts: "a, ,b " gives "a" and "b". Spaces inside a part are kept.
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
      // A link made before this server asked for a permission lacks it until the seller connects again.
      const std::string again = e.is_object() && e.value("code", "") == "INSUFFICIENT_SCOPES" ? ". Connect Square again to allow it." : "";
      if (e.is_object() && e.contains("detail") && e["detail"].is_string())
        return "Square refused the request: " + e["detail"].get<std::string>() + again;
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
  if (answer.status >= 400 && answer.status < 500) throw SquareRefusal(refusal(answer.status, doc));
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

// Demands only what both grants need. The seller and refresh token may be empty here;
// exchange_code insists on them, while refresh passes the gap on to its caller.
Tokens tokens_of(const json& doc) {
  Tokens t{text(doc, "access_token"), text(doc, "refresh_token"), text(doc, "expires_at"), text(doc, "merchant_id")};
  if (t.access.empty() || t.expires_at.empty()) throw SquareError("Square's token answer lacks the token or its expiry");
  return t;
}

// The app's id and secret travel in the body, so no bearer header is set.
json token_request(const Settings& s, const Sender& send, json body) {
  body["client_id"] = s.app_id;
  body["client_secret"] = s.app_secret;
  OutboundRequest r;
  r.url = s.base_url + "/oauth2/token";
  r.body = body.dump();
  return exchange(send, r);
}

// Every object of a listing, following its cursors to the last page.
std::vector<json> every_page(const Settings& s, const Sender& send, const std::string& access, const std::string& path,
                             const char* field) {
  std::vector<json> objects;
  std::string cursor;
  const char joiner = path.find('?') == std::string::npos ? '?' : '&';
  for (int page = 0; page < kMaxPages; ++page) {
    const json doc = api(s, send, "GET", cursor.empty() ? path : path + joiner + "cursor=" + http::percent_encode(cursor), access);
    if (doc.contains(field)) {
      if (!doc[field].is_array()) throw SquareError("Square's listing is malformed");
      for (const json& o : doc[field]) objects.push_back(o);
    }
    cursor = text(doc, "cursor");
    if (cursor.empty()) return objects;
  }
  throw SquareError("Square's listing has more pages than this server reads");
}

// The device code a Terminal signed in with, from its Terminal API application component.
std::string pairing_code_of(const json& device) {
  const json components = device.value("components", json::array());
  if (!components.is_array()) return {};
  for (const json& c : components) {
    if (!c.is_object() || text(c, "type") != "APPLICATION") continue;
    const json details = c.value("application_details", json::object());
    if (details.is_object() && !text(details, "device_code_id").empty()) return text(details, "device_code_id");
  }
  return {};
}

DeviceCode device_code_of(const json& doc) {
  const json c = doc.value("device_code", json());
  if (!c.is_object() || text(c, "id").empty() || text(c, "status").empty())
    throw SquareError("Square's device code answer lacks the code");
  return {text(c, "id"), text(c, "code"), text(c, "status"), text(c, "device_id"), text(c, "pair_by")};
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
  const std::string scope = "MERCHANT_PROFILE_READ ITEMS_READ DEVICES_READ DEVICE_CREDENTIAL_MANAGEMENT PAYMENTS_WRITE PAYMENTS_READ";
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
  return every_page(s, send, access, "/v2/catalog/list?types=CATEGORY%2CMODIFIER_LIST%2CITEM", "objects");
}

std::vector<Device> list_devices(const Settings& s, const Sender& send, const std::string& access) {
  // Checkouts address a Terminal by the device id its pairing code reports, not by the Device's own id.
  std::map<std::string, std::string> paired;  // code id -> device id
  for (const json& c : every_page(s, send, access, "/v2/devices/codes?product_type=TERMINAL_API&status=PAIRED", "device_codes"))
    if (c.is_object() && !text(c, "id").empty() && !text(c, "device_id").empty()) paired[text(c, "id")] = text(c, "device_id");
  std::vector<Device> out;
  for (const json& d : every_page(s, send, access, "/v2/devices", "devices")) {
    if (!d.is_object()) continue;
    const auto code = paired.find(pairing_code_of(d));
    if (code == paired.end()) continue;
    const json attributes = d.value("attributes", json::object());
    const std::string name = attributes.is_object() ? text(attributes, "name") : std::string();
    out.push_back({code->second, name.empty() ? code->second : name});
  }
  return out;
}

DeviceCode create_device_code(const Settings& s, const Sender& send, const std::string& access,
                              const std::string& idempotency_key, const std::string& name, const std::string& location) {
  json code = {{"product_type", "TERMINAL_API"}, {"name", name}};
  if (!location.empty()) code["location_id"] = location;
  const json body = {{"idempotency_key", idempotency_key}, {"device_code", code}};
  return device_code_of(api(s, send, "POST", "/v2/devices/codes", access, body.dump()));
}

DeviceCode get_device_code(const Settings& s, const Sender& send, const std::string& access, const std::string& id) {
  return device_code_of(api(s, send, "GET", "/v2/devices/codes/" + http::percent_encode(id), access));
}

void revoke(const Settings& s, const Sender& send, const std::string& seller) {
  OutboundRequest r;
  r.url = s.base_url + "/oauth2/revoke";
  r.headers.push_back("Authorization: Client " + s.app_secret);
  r.body = json{{"client_id", s.app_id}, {"merchant_id", seller}}.dump();
  if (!exchange(send, r).value("success", false)) throw SquareError("Square did not confirm that it revoked the authorisation");
}

// Returns the first active location in Square's order, or empty text when there is none; the
// caller turns that into its own message.
std::string active_location(const Settings& s, const Sender& send, const std::string& access) {
  const json doc = api(s, send, "GET", "/v2/locations", access);
  if (!doc.contains("locations") || !doc["locations"].is_array()) return {};
  for (const json& l : doc["locations"])
    if (l.is_object() && text(l, "status") == "ACTIVE" && !text(l, "id").empty()) return text(l, "id");
  return {};
}

// The amount is in whole cents, 1250 for 12.50, and must be sent as an integer. The reference id
// carries the order's id to Square along with the checkout.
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
  // Without an id the checkout could not be recorded by the caller, so that is an error; a missing
  // status is passed on as empty text.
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
