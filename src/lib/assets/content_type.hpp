#pragma once

#include <string_view>

namespace vorel::assets {

// The MIME type served for an asset key, chosen from its extension (case-insensitive);
// "application/octet-stream" for anything unknown.
std::string_view content_type_for(std::string_view key);

}  // namespace vorel::assets
