#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::shell {

// Finds the asset-table key that answers a request path: the path itself, then with ".html",
// then with "/index.html", then "/index.html" so client-side routes survive a reload. A path whose
// last segment has an extension names a file and is answered only by that file.
std::optional<std::string> resolve_asset_key(std::string_view request_path,
                                             const std::function<bool(std::string_view)>& exists);

}  // namespace vorel::shell
