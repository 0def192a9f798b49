/*
 * Resolves a request path to a table key, unpacks that entry and labels it with a content type.
 * Both failures come back as text.
 */
#include "assets/asset_source.hpp"

#include <brotli/decode.h>

#include "asset_lookup.hpp"
#include "assets/content_type.hpp"

namespace vorel::assets {

namespace {

std::optional<std::vector<std::uint8_t>> decompress(const PackedAsset& asset) {
  std::vector<std::uint8_t> bytes(asset.size);
  // Passed in as the buffer's capacity and overwritten with the number of bytes produced, so a
  // stream shorter than declared is caught too.
  std::size_t decoded = bytes.size();
  const auto result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded, bytes.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::variant<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path) {
  const auto key =
      vorel::shell::resolve_asset_key(request_path, [&](std::string_view k) { return table(k).has_value(); });
  if (!key) {
    return "asset not found: " + std::string(request_path);
  }
  // The lookup just confirmed this key, so the dereference relies on the table giving the same
  // answer twice.
  auto bytes = decompress(*table(*key));
  if (!bytes) {
    return "asset damaged: " + *key;
  }
  // The type follows the resolved key, not the request: "/orders" answered by "/index.html" is
  // text/html.
  return ServedAsset{std::move(*bytes), content_type_for(*key)};
}

}  // namespace vorel::assets
