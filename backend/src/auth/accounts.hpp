#pragma once
// /auth/v1: sign-up, sessions with rotating refresh tokens, recovery links, the user record.
#include <string>

#include "api/context.hpp"
#include "auth/caller.hpp"
#include "http/message.hpp"

namespace vorel::auth {

// `path` is the part after /auth/v1 (e.g. "/token"); `client` is the peer address for rate limits.
http::Response handle_auth(api::Context& ctx, const http::Request& req, const std::string& path,
                           const Caller& caller, const std::string& client);

}  // namespace vorel::auth
