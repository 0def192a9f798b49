#pragma once
// /storage/v1: uploads into the caller's own merchant folder, listings, and public reads.
#include "api/context.hpp"
#include "auth/caller.hpp"
#include "http/message.hpp"

namespace vorel::storage {

// `path` is the decoded part after /storage/v1.
http::Response handle_storage(api::Context& ctx, const http::Request& req, const std::string& path,
                              const auth::Caller& caller);
bool is_public_read(const http::Request& req, const std::string& path);

}  // namespace vorel::storage
