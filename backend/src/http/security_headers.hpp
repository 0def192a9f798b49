#pragma once
// Headers that tell a browser what an answer may do: every answer is nosniff and sends no referrer;
// an answer without a content policy of its own (JSON, stored images, plain messages) may run nothing
// and be framed by nobody.
#include "http/message.hpp"

namespace vorel::http {

void add_security_headers(Response& res);

}  // namespace vorel::http
