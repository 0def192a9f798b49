#pragma once
#include "db/pool.hpp"
#include "http/message.hpp"

namespace vorel::api {

// Maps a failed statement to the HTTP error the caller sees; server faults keep their detail in the log.
http::HttpError to_http_error(const db::DbError& e);

// The code and parameters ({code, params}) a trigger's refusal names in its detail, for the caller to
// word in its reader's language; null for any other error.
nlohmann::json refusal_details(const db::DbError& e);

}  // namespace vorel::api
