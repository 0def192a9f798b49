#pragma once
#include "db/pool.hpp"
#include "http/message.hpp"

namespace vorel::api {

// Maps a failed statement to the HTTP error the caller sees; server faults keep their detail in the log.
http::HttpError to_http_error(const db::DbError& e);

}  // namespace vorel::api
