// square-auth: /connect (the authorisation address, with a single-use state bound to the store),
// /devices (the seller's paired Square Terminals), /pair and /pairing (a device code to type into a
// Terminal, and its status; the paired Terminal becomes the store's device), /disconnect (revoked at
// Square, then forgotten here), /mobile-sdk-credentials (seller and location for a mobile reader);
// and the OAuth callback Square sends the browser to, which stores the link and returns the browser
// to the console.
#include <algorithm>
#include <regex>

#include "functions/modules/square_common.hpp"
#include "functions/modules/square_link.hpp"
#include "http/message.hpp"
#include "http/query_string.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

constexpr int kStateSeconds = 600;
const std::regex kCodeId("^[A-Za-z0-9_-]{1,64}$");

// Exact text match against the configured list, so a different scheme, port or trailing slash does
// not match. An empty origin is refused even if the list were to hold one.
bool allowed_origin(const Settings& s, const std::string& origin) {
  return !origin.empty() && std::find(s.app_origins.begin(), s.app_origins.end(), origin) != s.app_origins.end();
}

json connect(const Call& call, const Settings& s) {
  const auto origin = call.body.find("app_origin");
  if (origin == call.body.end() || !origin->is_string() || !allowed_origin(s, origin->get<std::string>()))
    return failure("This console's address may not connect Square; add it to VOREL_SQUARE_APP_ORIGINS");
  // Square sends the seller back only to an HTTPS address registered for the app (its sandbox too).
  if (s.base_url.rfind("https://", 0) == 0 && s.callback_url.rfind("https://", 0) != 0)
    return failure("Square returns sellers only to an HTTPS address registered for this app, and this server's public "
                   "address (VOREL_PUBLIC_URL) is plain HTTP. Serve it over HTTPS and register https://" +
                   s.callback_url.substr(s.callback_url.find("://") + 3) + " as the app's redirect URL in Square's Developer Console.");
  const State state = new_state();
  auto lease = call.ctx.pool.acquire();
  begin_authorisation(*lease, call.merchant_id, state, origin->get<std::string>(), kStateSeconds);
  return {{"success", true}, {"url", authorize_url(s, state.value)}};
}

json devices(const Call& call, const Settings& s) {
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  json list = json::array();
  for (const Device& d : list_devices(s, sender_of(call), link.access)) list.push_back({{"id", d.id}, {"name", d.name}});
  return {{"success", true}, {"devices", list}};
}

json code_answer(const DeviceCode& c) {
  return {{"success", true}, {"id", c.id}, {"code", c.code}, {"status", c.status}, {"pair_by", c.pair_by}, {"device_id", c.device_id}};
}

json pair(const Call& call, const Settings& s) {
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  const std::string location = active_location(s, sender_of(call), link.access);
  return code_answer(create_device_code(s, sender_of(call), link.access, new_state().value, "Vorel", location));
}

json pairing(const Call& call, const Settings& s) {
  const auto id = call.body.find("id");
  if (id == call.body.end() || !id->is_string() || !std::regex_match(id->get<std::string>(), kCodeId))
    throw http::HttpError(400, "invalid_request", "id must be a device code's id");
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  const DeviceCode code = get_device_code(s, sender_of(call), link.access, id->get<std::string>());
  if (code.status == "PAIRED" && !code.device_id.empty()) save_paired_device(*lease, call.merchant_id, code.device_id);
  return code_answer(code);
}

json disconnect(const Call& call, const Settings& s) {
  auto lease = call.ctx.pool.acquire();
  const db::Result held = lease->exec("SELECT seller FROM private.pos_credentials_of($1::uuid)", {call.merchant_id});
  if (held.rows() > 0 && !held.is_null(0, 0)) revoke(s, sender_of(call), held.get(0, 0));
  return {{"success", true}, {"disconnected", remove_link(*lease, call.merchant_id)}};
}

// The answer's merchant_id is the seller's id at Square, taken from the link, whereas
// call.merchant_id is the store's id here, used to find that link.
json mobile_credentials(const Call& call, const Settings& s) {
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  const std::string location = active_location(s, sender_of(call), link.access);
  if (location.empty()) return failure("The Square account has no active location for a mobile reader");
  return {{"success", true}, {"application_id", s.app_id}, {"merchant_id", link.seller}, {"location_id", location}};
}

Reply square_auth(const Call& call) {
  if (call.sub_path == "/connect") return guarded(call, [&](const Settings& s) { return connect(call, s); });
  if (call.sub_path == "/devices") return guarded(call, [&](const Settings& s) { return devices(call, s); });
  if (call.sub_path == "/pair") return guarded(call, [&](const Settings& s) { return pair(call, s); });
  if (call.sub_path == "/pairing") return guarded(call, [&](const Settings& s) { return pairing(call, s); });
  if (call.sub_path == "/disconnect") return guarded(call, [&](const Settings& s) { return disconnect(call, s); });
  if (call.sub_path == "/mobile-sdk-credentials")
    return guarded(call, [&](const Settings& s) { return mobile_credentials(call, s); });
  throw http::HttpError(404, "function_not_found", "square-auth has no " + call.sub_path);
}

// Works one character at a time on the input, so the ampersands it writes are not escaped again:
// "a<b" becomes "a&lt;b". This covers element text and double-quoted attributes; a single quote is
// left as it is.
std::string escape_html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The message is escaped because it can hold Square's own words, passed on by back.
// prepare_payload comes last since it derives the content length from the finished body.
http::Response page(const http::Request& req, int status, const std::string& message) {
  http::Response res{static_cast<http::bhttp::status>(status), req.version()};
  res.set(http::bhttp::field::content_type, "text/html; charset=utf-8");
  res.set(http::bhttp::field::cache_control, "no-store");
  res.body() = "<!doctype html><meta charset=\"utf-8\"><title>Square</title><body style=\"font-family:sans-serif;"
               "max-width:32rem;margin:4rem auto\"><p>" + escape_html(message) + "</p></body>";
  res.prepare_payload();
  return res;
}

// Back to the console that asked: a web console gets `connected` or `error` in its address; the desktop
// console (not reachable from a browser) learns of the link when its Square page opens again.
http::Response back(const http::Request& req, const Settings& s, const std::string& origin, const std::string& error) {
  // The origin is checked again although connect did so, since the setting may have changed in
  // between. An allowed origin that is not http or https, or one no longer listed, gets a plain
  // page instead of a redirect.
  const bool web = origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0;
  if (!allowed_origin(s, origin) || !web)
    return page(req, error.empty() ? 200 : 400,
                error.empty() ? "Square is connected. You can close this window and return to Vorel." : error);
  http::Response res{http::bhttp::status::see_other, req.version()};
  // The query has to stand before the "#/square" fragment, or the browser would count it as part
  // of the fragment. The error text is percent-encoded so that its spaces, "&" or "#" cannot split
  // the address.
  res.set(http::bhttp::field::location,
          origin + "/?" + (error.empty() ? std::string("connected=1") : "error=" + http::percent_encode(error)) + "#/square");
  res.set(http::bhttp::field::cache_control, "no-store");
  res.prepare_payload();
  return res;
}

// Runs without a store id in the call: the hash of the state leads to the stored origin and is
// what store_link receives. A missing or oversized state is turned away before a connection is
// leased.
http::Response callback(const PublicCall& call) {
  const Settings s = settings_of(call);
  const std::string target(http::target(call.req));
  const std::string state = http::query_param(target, "state");
  if (!s.configured() || state.empty() || state.size() > 200)
    return page(call.req, 400, "This Square authorisation is not valid. Please connect again from Vorel.");
  const std::string hash = state_hash(state);
  auto lease = call.ctx.pool.acquire();
  // Taken before Square's own "error" parameter is looked at, because the origin needed for every
  // later redirect comes from this row. The database is given the hash, not the state itself.
  const json taken = json::parse(lease->exec("SELECT private.pos_oauth_take(decode($1, 'base64'))", {hash}).get(0, 0));
  const std::string origin = taken.value("app_origin", "");
  if (taken.contains("error")) {
    // Without an origin there is no console to return to, so the browser gets a page; with one,
    // the console itself shows the reason.
    if (origin.empty()) return page(call.req, 400, "This Square authorisation is not valid. Please connect again from Vorel.");
    return back(call.req, s, origin, "This Square authorisation has expired or was already used. Please connect again.");
  }
  if (!http::query_param(target, "error").empty()) return back(call.req, s, origin, "Square authorisation was declined");
  const std::string code = http::query_param(target, "code");
  if (code.empty()) return back(call.req, s, origin, "Square sent no authorisation code");
  try {
    // The code is exchanged first, as an argument, so a refusal by Square throws before store_link
    // runs and nothing is stored. Only SquareError becomes a redirect; a database error passes on
    // to the caller.
    store_link(*lease, s, hash, exchange_code(s, sender_of(call), code));
  } catch (const SquareError& e) {
    return back(call.req, s, origin, e.what());
  }
  return back(call.req, s, origin, "");
}

const bool registered = register_function("square-auth", square_auth);
// The name must agree with the callback_url built in settings_from, which is the redirect address
// given to Square.
const bool callback_registered = register_public_route("square-auth/callback", callback);

}  // namespace
}  // namespace vorel::functions::square
