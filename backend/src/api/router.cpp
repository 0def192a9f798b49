#include "api/router.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "api/data_api.hpp"
#include "auth/accounts.hpp"
#include "auth/jwt.hpp"
#include "auth/secrets.hpp"
#include "functions/registry.hpp"
#include "http/gzip.hpp"
#include "http/query_string.hpp"
#include "http/security_headers.hpp"
#include "storage/storage_api.hpp"
#include "util/json_text.hpp"

namespace vorel::api {
namespace {

using http::HttpError;

constexpr const char* kAllowHeaders =
    "apikey, authorization, content-type, idempotency-key, x-upsert, cache-control, x-client-info, prefer";

void add_cors(const http::Request& req, http::Response& res) {
  const std::string origin = http::header(req, "origin");
  res.set(http::bhttp::field::access_control_allow_origin, origin.empty() ? "*" : origin);
  // The answer names the origin it was asked from, so a shared cache must not hand it to another
  // origin.
  if (!origin.empty()) res.set(http::bhttp::field::vary, "Origin");
  res.set(http::bhttp::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS, HEAD");
  res.set(http::bhttp::field::access_control_allow_headers, kAllowHeaders);
  res.set(http::bhttp::field::access_control_max_age, "86400");
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The scheme and its space take 7 characters. Another scheme, or nothing after the space, gives an
// empty token and so an anonymous caller.
std::string bearer_of(const http::Request& req) {
  const std::string value = http::header(req, "authorization");
  if (value.size() > 7 && (value.rfind("Bearer ", 0) == 0 || value.rfind("bearer ", 0) == 0)) return value.substr(7);
  return {};
}

// A missing token, or the publishable key sent as a token, means an anonymous caller.
auth::Caller resolve_caller(const Context& ctx, CallerCache& callers, const http::Request& req) {
  auth::Caller caller;
  const std::string token = bearer_of(req);
  if (token.empty() || auth::equal_constant_time(token, ctx.config.anon_key)) return caller;
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A cached caller skips signature checking and claim parsing. Both `find` and `keep` work in
  // whole seconds, the unit of the token's `exp`.
  if (auto known = callers.find(token, seconds)) return std::move(*known);
  const auto claims = auth::verify(token, ctx.config.jwt_secret, now);
  // A token with a valid signature but another role is refused as well, so nothing but an
  // authenticated caller reaches the cache.
  if (!claims || claims->role != "authenticated") throw HttpError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is expired or malformed");
  caller.role = query::Role::authenticated;
  caller.user_id = claims->sub;
  caller.merchant_id = claims->merchant_id;
  caller.claims_json = claims->payload.dump();
  callers.keep(token, caller, claims->exp, seconds);
  return caller;
}

void require_apikey(const Context& ctx, const http::Request& req) {
  std::string key = http::header(req, "apikey");
  // The query string is read only when the header is empty.
  if (key.empty()) key = http::query_param(http::target(req), "apikey");
  if (!auth::equal_constant_time(key, ctx.config.anon_key))
    throw HttpError(401, "invalid_api_key", "Invalid API key");
}

// Behind a trusted proxy every request comes from the proxy: the client is the last address it
// appended to X-Forwarded-For (earlier entries are the client's own word and prove nothing).
std::string client_address(const Context& ctx, const http::Request& req, const std::string& peer) {
  const auto& trusted = ctx.config.trusted_proxies;
  // A peer that is not a listed proxy is taken as the client, and its X-Forwarded-For is ignored.
  if (std::find(trusted.begin(), trusted.end(), peer) == trusted.end()) return peer;
  const std::string forwarded = http::header(req, "x-forwarded-for");
  const auto comma = forwarded.rfind(',');
  // For the header `a, b` the last comma is at 1, which leaves ` b`, and trimming gives `b`.
  // Without a comma the whole value is used; a blank result falls back to the peer.
  std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
  const auto first = last.find_first_not_of(' ');
  last = first == std::string::npos ? std::string() : last.substr(first, last.find_last_not_of(' ') - first + 1);
  return last.empty() ? peer : last;
}

}  // namespace

http::Response Router::handle(http::Request& req, const std::string& peer) {
  const std::string client = client_address(ctx_, req, peer);
  http::Response res;
  const std::string path = http::decoded_path(http::target(req));
  if (req.method() == http::bhttp::verb::options) {
    res = http::Response{http::bhttp::status::no_content, req.version()};
    res.keep_alive(req.keep_alive());
  } else {
    try {
      res = route(req, path, client);
    } catch (const HttpError& e) {
      res = http::error_response(req, e.status, e.code, e.what());
    } catch (const util::JsonTooDeep& e) {
      res = http::error_response(req, 400, "json_too_deep", e.what());
    }
  }
  add_cors(req, res);
  http::add_security_headers(res);
  http::compress_answer(req, res, client);
  return res;
}

http::Response Router::route(http::Request& req, const std::string& path, const std::string& client) {
  if (path.empty()) throw HttpError(400, "invalid_path", "Invalid path");
  if (path == "/health") return http::json_response(req, 200, R"({"status":"ok"})");
  // These prefixes never fall through to the static site, so an unknown API path ends in an error
  // and not in a page.
  const bool api = starts_with(path, "/auth/") || starts_with(path, "/db/") || starts_with(path, "/storage/") ||
                   starts_with(path, "/functions/") || starts_with(path, "/ws");
  if (!api) {
    if (site_.enabled() && (req.method() == http::bhttp::verb::get || req.method() == http::bhttp::verb::head))
      return site_.serve(req, path);
    throw HttpError(404, "not_found", "Not found");
  }
  // Comes before the key check and runs as an anonymous caller. `/storage/v1` is 11 characters, so
  // the handler's path keeps its leading slash; the 14 cut for `/functions/v1/` include the slash.
  if (starts_with(path, "/storage/v1/") && storage::is_public_read(req, path.substr(11)))
    return storage::handle_storage(ctx_, req, path.substr(11), auth::Caller{});
  if (starts_with(path, "/functions/v1/") && functions::is_public_route(path.substr(14)))
    return functions::handle_public_route(ctx_, req, path.substr(14));
  // A link opened from a mail carries no key header, so GET on the verify path goes without one.
  if (!(starts_with(path, "/auth/v1/verify") && req.method() == http::bhttp::verb::get)) require_apikey(ctx_, req);
  const auth::Caller caller = resolve_caller(ctx_, callers_, req);
  if (starts_with(path, "/auth/v1/")) return auth::handle_auth(ctx_, req, path.substr(8), caller, client);
  if (path == "/db/v1/query" && req.method() == http::bhttp::verb::post) return handle_query(ctx_, req, caller);
  if (starts_with(path, "/db/v1/rpc/") && req.method() == http::bhttp::verb::post) {
    const std::string name = path.substr(11);
    // Diner calls pass through the gate, which itself ends in `handle_rpc`.
    return is_diner_call(name) ? diner_.handle(req, caller, name, client) : handle_rpc(ctx_, req, caller, name);
  }
  if (starts_with(path, "/storage/v1/")) return storage::handle_storage(ctx_, req, path.substr(11), caller);
  if (starts_with(path, "/functions/v1/")) return functions::handle_function(ctx_, req, caller, path.substr(14));
  throw HttpError(404, "not_found", "Not found");
}

}  // namespace vorel::api
