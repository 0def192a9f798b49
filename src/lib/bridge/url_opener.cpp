/*
 * Decides whether an address may be handed to the desktop, judging by its scheme and by the
 * absence of control characters.
 */
#include "bridge/url_opener.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace vorel::bridge {

bool is_openable_url(std::string_view url) {
  constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || url.size() == colon + 1) {
    return false;
  }
  std::string scheme(url.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool has_control = std::ranges::any_of(url, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  return !has_control && std::ranges::find(kSchemes, scheme) != kSchemes.end();
}

}  // namespace vorel::bridge
