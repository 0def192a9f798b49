#pragma once
#include <string>
#include <string_view>

namespace vorel::http {

// Percent-decoded value of `name` in the target's query string ("" when absent or malformed).
std::string query_param(std::string_view target, std::string_view name);
// The target without its query string, percent-decoded; nullopt-like "" when the encoding is broken.
std::string decoded_path(std::string_view target);
std::string percent_decode(std::string_view text, bool plus_is_space, bool& ok);
// Everything but the unreserved characters as %XX, for query values and redirect addresses.
std::string percent_encode(std::string_view text);

}  // namespace vorel::http
