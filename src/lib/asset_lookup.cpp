#include "asset_lookup.hpp"

#include <array>

namespace vorel::shell {
namespace {

// A client-side route has no extension; a missing file that has one ("/region.json") must fail
// rather than answer the console page, which its reader would take for the file.
bool names_a_file(std::string_view path) {
  const auto segment = path.substr(path.rfind('/') + 1);
  return segment.find('.') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> resolve_asset_key(std::string_view request_path,
                                             const std::function<bool(std::string_view)>& exists) {
  const std::string path(request_path);
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "/index.html"};
  const auto tried = names_a_file(path) ? 1U : candidates.size();
  for (std::size_t i = 0; i < tried; ++i) {
    if (exists(candidates[i])) {
      return candidates[i];
    }
  }
  return std::nullopt;
}

}  // namespace vorel::shell
