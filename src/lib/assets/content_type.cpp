/*
 * Maps an asset key to a MIME type by its last extension. The returned view points at string
 * literals, so it stays valid after the key is gone.
 */
#include "assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace vorel::assets {

std::string_view content_type_for(std::string_view key) {
  // The size must equal the number of rows. A larger number would add blank pairs, and a key
  // ending in a dot would then match one and get an empty type.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},    {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},     {"json", "application/json"},
      {"map", "application/json"},  {"txt", "text/plain"},   {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},  {"ico", "image/x-icon"},
      {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},    {"ogg", "audio/ogg"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"}, {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
  }};
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/LICENSE" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension(key.substr(dot + 1));
  // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
  // char may hold.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto found =
      std::ranges::find(kTypes, extension, &std::pair<std::string_view, std::string_view>::first);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

}  // namespace vorel::assets
