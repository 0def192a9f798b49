#pragma once
// /db/v1/query and /db/v1/rpc/<name>: each request is one transaction under the caller's role.
#include "api/context.hpp"
#include "auth/caller.hpp"
#include "http/message.hpp"

namespace vorel::api {

http::Response handle_query(Context& ctx, const http::Request& req, const auth::Caller& caller);
http::Response handle_rpc(Context& ctx, const http::Request& req, const auth::Caller& caller, const std::string& name);

}  // namespace vorel::api
