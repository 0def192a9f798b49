#pragma once
// Entry point of every HTTP request: CORS, the publishable key, the caller, then the endpoint.
#include "api/caller_cache.hpp"
#include "api/context.hpp"
#include "api/diner_gate.hpp"
#include "http/message.hpp"
#include "web/static_site.hpp"

namespace vorel::api {

class Router {
 public:
  explicit Router(Context& ctx) : ctx_(ctx), site_(ctx.config), diner_(ctx) {}
  // `peer` is the connection's address; behind a trusted proxy the client is named by the proxy.
  http::Response handle(http::Request& req, const std::string& peer);

 private:
  http::Response route(http::Request& req, const std::string& path, const std::string& client);
  Context& ctx_;
  web::StaticSite site_;
  DinerGate diner_;
  CallerCache callers_;
};

}  // namespace vorel::api
