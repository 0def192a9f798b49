#pragma once
// Server functions: named handlers answering POST /functions/v1/<name>[/<sub-path>] with JSON.
// Each function is its own module (a .cpp file in this folder) that registers itself:
//
//   const bool registered = vorel::functions::register_function("my-function", handle);
//
// Before a handler runs, the registry has checked the caller's access token (signed in, with a
// store), the per-user rate of the function and the JSON body. A handler answers a Reply or throws
// http::HttpError for an error answer in the backend's usual shape; any other exception is answered
// 500 without its text, so nothing internal (a provider's key or address) reaches the caller.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/context.hpp"
#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "functions/outbound.hpp"
#include "http/message.hpp"

namespace vorel::functions {

struct Call {
  api::Context& ctx;
  const auth::Caller& caller;
  const std::string& merchant_id;  // the caller's store, from the token; never taken from the body
  const nlohmann::json& body;      // the request's JSON object ({} for an empty body)
  std::string sub_path;            // what follows the name: "" or "/connect", ...

  // A backend setting by its full name ("VOREL_..."), "" when unset. Values may be secrets: never
  // log them or put them in an answer.
  std::string setting(const std::string& name) const;
  // Runs `work` inside one transaction as the caller (row-level security, statement time-out).
  void as_caller(const std::function<void(db::Connection&)>& work) const;
  // An HTTP request to an outside service, bounded by the functions' time-out setting.
  OutboundAnswer send(OutboundRequest request) const;
};

struct Reply {
  int status = 200;
  nlohmann::json body;
};

using Handler = std::function<Reply(const Call&)>;

// Adds a function; a second registration of the same name is a programming error (throws).
bool register_function(const std::string& name, Handler handler);

// An address an outside service calls without a user's token (an OAuth redirect, a webhook), named
// by its full path after "/functions/v1/" ("square-webhook", "square-auth/callback"). It takes any
// method; the handler authenticates the request itself and builds the whole answer.
struct PublicCall {
  api::Context& ctx;
  const http::Request& req;
  std::string setting(const std::string& name) const;
  OutboundAnswer send(OutboundRequest request) const;
};
using PublicHandler = std::function<http::Response(const PublicCall&)>;
bool register_public_route(const std::string& path, PublicHandler handler);
// The router asks first, before it requires the publishable key (outside services do not send it).
bool is_public_route(const std::string& rest);
http::Response handle_public_route(api::Context& ctx, const http::Request& req, const std::string& rest);

// The router's entry: `rest` is the path after "/functions/v1/".
http::Response handle_function(api::Context& ctx, const http::Request& req, const auth::Caller& caller,
                               const std::string& rest);

}  // namespace vorel::functions
