#include "asset_lookup.hpp"

#include <array>

namespace vorel::shell {

std::optional<std::string> resolve_asset_key(std::string_view request_path,
                                             const std::function<bool(std::string_view)>& exists) {
  const std::string path(request_path);
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    if (exists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace vorel::shell
