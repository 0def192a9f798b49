/*
 * Keeps two tables, one of server functions by name and one of public routes by full path, and
 * turns a request for either into a handler call. Modules fill the tables during static
 * initialisation; requests then only look entries up, which is why no lock guards them.
 * handle_function() runs its checks first and maps what the handler throws to HTTP errors, while
 * handle_public_route() hands over the raw request and lets exceptions pass. Both kinds of call
 * share the same helpers for settings and outgoing requests.
 */
#include "functions/registry.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

#include "api/db_errors.hpp"
#include "auth/rate_limit.hpp"
#include "db/scope.hpp"
#include "util/json_text.hpp"

namespace vorel::functions {
namespace {

using http::HttpError;

// Filled by the modules' static registrations before main; read-only afterwards.
std::map<std::string, Handler>& table() {
  // A function-local static is built on first use, so a registration in another module works
  // whatever order the static initialisers run in.
  static std::map<std::string, Handler> functions;
  return functions;
}

std::map<std::string, PublicHandler>& public_routes() {
  static std::map<std::string, PublicHandler> routes;
  return routes;
}

std::string setting_of(const api::Context& ctx, const std::string& name) {
  const auto it = ctx.config.settings.find(name);
  return it == ctx.config.settings.end() ? std::string() : it->second;
}

// Takes the request by value so the default can be filled in: 0 or a negative time-out becomes the
// configured one, a positive one is kept.
OutboundAnswer send_bounded(const api::Context& ctx, OutboundRequest request) {
  if (request.timeout_ms <= 0) request.timeout_ms = ctx.config.function_timeout_ms;
  return functions::send(request);
}

// An empty body counts as {}, so functions without arguments need none; valid JSON of another
// type, such as [1], is refused with 400.
nlohmann::json body_object(const http::Request& req) {
  if (req.body().empty()) return nlohmann::json::object();
  auto doc = util::parse_json(req.body());
  if (doc.is_discarded()) throw HttpError(400, "invalid_json", "body is not valid JSON");
  if (!doc.is_object()) throw HttpError(400, "invalid_json", "body must be a JSON object");
  return doc;
}

// The limit counts per function and user. The lease ends on return, so this connection is not held
// while the handler runs.
void check_rate(api::Context& ctx, const std::string& name, const auth::Caller& caller) {
  auto lease = ctx.pool.acquire();
  if (!auth::allow(*lease, "function:" + name + ":user:" + caller.user_id, ctx.config.function_rate_per_user))
    throw HttpError(429, "over_request_rate_limit", "Too many requests. Please try again later.");
}

}  // namespace

std::string Call::setting(const std::string& name) const { return setting_of(ctx, name); }
std::string PublicCall::setting(const std::string& name) const { return setting_of(ctx, name); }

// The role and claims are set before `work`, so its statements run as the caller. If `work`
// throws, commit() is skipped.
void Call::as_caller(const std::function<void(db::Connection&)>& work) const {
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  db::become(*lease, caller.db_role(), caller.claims_json, ctx.config.statement_timeout_ms);
  work(*lease);
  tx.commit();
}

OutboundAnswer Call::send(OutboundRequest request) const { return send_bounded(ctx, std::move(request)); }
OutboundAnswer PublicCall::send(OutboundRequest request) const { return send_bounded(ctx, std::move(request)); }

// Returns true only so that a namespace-scope constant can be initialised by the call. A throw at
// that stage ends the process before main.
bool register_public_route(const std::string& path, PublicHandler handler) {
  if (!public_routes().emplace(path, std::move(handler)).second)
    throw std::logic_error("public function route registered twice: " + path);
  return true;
}

bool register_function(const std::string& name, Handler handler) {
  if (!table().emplace(name, std::move(handler)).second)
    throw std::logic_error("server function registered twice: " + name);
  return true;
}

bool is_public_route(const std::string& rest) { return public_routes().count(rest) > 0; }

// Call only after is_public_route() said yes for the same `rest`: at() throws on an unknown path.
http::Response handle_public_route(api::Context& ctx, const http::Request& req, const std::string& rest) {
  return public_routes().at(rest)(PublicCall{ctx, req});
}

http::Response handle_function(api::Context& ctx, const http::Request& req, const auth::Caller& caller,
                               const std::string& rest) {
  // "my-function/connect" gives the name "my-function" and the sub-path "/connect". Without a
  // slash, substr(0, npos) takes the whole text.
  const auto slash = rest.find('/');
  const std::string name = rest.substr(0, slash);
  const auto found = table().find(name);
  if (found == table().end()) throw HttpError(404, "function_not_found", "No server function named " + name);
  if (req.method() != http::bhttp::verb::post)
    throw HttpError(405, "method_not_allowed", "Server functions take POST");
  if (caller.role != query::Role::authenticated)
    throw HttpError(401, "not_authenticated", "A signed-in user's access token is required");
  if (!caller.merchant_id) throw HttpError(403, "no_store", "The signed-in user has no store yet");
  // The body is parsed before the rate check, so a malformed request is answered 400 without
  // reaching the limiter.
  const nlohmann::json body = body_object(req);
  check_rate(ctx, name, caller);
  // Call holds references to locals and to the caller, so a handler must not keep it beyond its
  // own return.
  const Call call{ctx, caller, *caller.merchant_id, body,
                  slash == std::string::npos ? "" : rest.substr(slash)};
  Reply reply;
  // The specific types come before std::exception, which would otherwise catch OutboundError, a
  // runtime_error, and answer 500 instead of 502.
  try {
    reply = found->second(call);
  } catch (const HttpError&) {
    throw;
  } catch (const util::JsonTooDeep&) {
    throw;
  } catch (const OutboundError& e) {
    throw HttpError(502, "upstream_unreachable", e.what());
  } catch (const db::DbError& e) {
    throw api::to_http_error(e);
  } catch (const std::exception&) {
    throw HttpError(500, "function_failed", "The server function " + name + " failed");
  }
  return http::json_response(req, reply.status, reply.body.dump());
}

}  // namespace vorel::functions
