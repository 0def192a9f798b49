#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorel::util {

std::string base64url_encode(std::string_view bytes);
// nullopt on any character outside the URL-safe alphabet or a bad length.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace vorel::util
