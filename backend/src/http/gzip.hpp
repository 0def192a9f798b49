#pragma once
// gzip content encoding for what the server sends to browsers (the web builds): a phone on a slow
// link loads the diners' page in a fraction of the bytes.
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace vorel::http {

// Whether the request's Accept-Encoding takes gzip (a q of 0 refuses it).
bool accepts_gzip(const Request& req);
// `level` is zlib's: 1 fastest, 9 smallest, -1 its default (6).
std::string gzip(std::string_view data, int level = -1);
// Replaces a compressible body with its gzip form when the client takes it; the answer varies by
// Accept-Encoding either way, for caches.
void compress_if_accepted(const Request& req, Response& res);
// The same for an answer built per request, at the level that `make bench-backend` measured as the
// best trade, and only for a client on another host: over loopback the bytes cost nothing to move
// and the compression would be pure cost. An answer already encoded is left as it is.
void compress_answer(const Request& req, Response& res, std::string_view client);

}  // namespace vorel::http
