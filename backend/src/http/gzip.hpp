#pragma once
// gzip content encoding for what the server sends to browsers (the web builds): a phone on a slow
// link loads the diners' page in a fraction of the bytes.
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace vorel::http {

// Whether the request's Accept-Encoding takes gzip (a q of 0 refuses it).
bool accepts_gzip(const Request& req);
std::string gzip(std::string_view data);
// Replaces a compressible body with its gzip form when the client takes it; the answer varies by
// Accept-Encoding either way, for caches.
void compress_if_accepted(const Request& req, Response& res);

}  // namespace vorel::http
