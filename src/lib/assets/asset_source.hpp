#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorel::assets {

// One entry of the asset table: the Brotli stream and the size it decompresses to.
struct PackedAsset {
  std::span<const std::uint8_t> compressed;
  std::size_t size = 0;
};

using AssetTable = std::function<std::optional<PackedAsset>(std::string_view key)>;

struct ServedAsset {
  std::vector<std::uint8_t> bytes;
  std::string_view content_type;
};

// Answers a request path from the table with the lookup order of client-side routing; the
// failure text is "asset not found: " and the path, or a note that an entry is damaged.
std::variant<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path);

// The table compiled into this executable.
std::optional<PackedAsset> find_embedded_asset(std::string_view key);

}  // namespace vorel::assets
