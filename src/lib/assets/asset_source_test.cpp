/*
 * Exercises asset serving twice: against a small table compressed on the spot, and against the
 * table built into the executable. The fixture packs text with Brotli, and text_of sends a path
 * through serve_asset and flattens either outcome into one string. The content type mapping is
 * checked separately.
 */
#include "assets/asset_source.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

#include "assets/content_type.hpp"

namespace {

using vorel::assets::content_type_for;
using vorel::assets::PackedAsset;
using vorel::assets::serve_asset;
using vorel::assets::ServedAsset;

// Compresses text into a buffer of the encoder's worst-case size plus some slack, then trims it.
// `size` carries the capacity in and the compressed length out.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// A small table built the way the packer builds the real one.
class AssetTable : public ::testing::Test {
 protected:
  // Stores the uncompressed length beside the stream, because serve_asset sizes its buffer from it
  // and demands an exact match.
  void add(const std::string& key, std::string_view text) { packed[key] = {brotli(text), text.size()}; }
  // The returned span points into `packed`, so it is valid only until that entry is replaced or
  // removed.
  std::optional<PackedAsset> find(std::string_view key) const {
    const auto it = packed.find(key);
    if (it == packed.end()) return std::nullopt;
    return PackedAsset{it->second.first, it->second.second};
  }
  // Failures get the prefix "error: ", which lets a test compare served text and failure messages
  // in the same way.
  std::string text_of(std::string_view path) const {
    auto result = serve_asset([this](std::string_view k) { return find(k); }, path);
    if (auto* error = std::get_if<std::string>(&result)) return "error: " + *error;
    const auto& bytes = std::get<ServedAsset>(result).bytes;
    return {bytes.begin(), bytes.end()};
  }
  std::map<std::string, std::pair<std::vector<std::uint8_t>, std::size_t>, std::less<>> packed;
};

TEST_F(AssetTable, ServesDecompressedBytesAlongTheLookupOrder) {
  add("/index.html", "<!doctype html><div id=root></div>");
  add("/splashscreen.html", "splash");
  add("/assets/index-abc.js", "console.log(1)");
  // A zero-length asset must be served as empty, not reported as damaged.
  add("/empty.txt", "");
  EXPECT_EQ(text_of("/splashscreen.html"), "splash");
  EXPECT_EQ(text_of("/splashscreen"), "splash");
  EXPECT_EQ(text_of("/orders"), "<!doctype html><div id=root></div>");
  EXPECT_EQ(text_of("/assets/index-abc.js"), "console.log(1)");
  EXPECT_EQ(text_of("/empty.txt"), "");
}

TEST_F(AssetTable, FailsWithTheRequestedPathWhenNothingMatches) {
  add("/logo.png", "png");
  // The message carries the path as requested, not the last candidate tried, which was
  // "/index.html".
  EXPECT_EQ(text_of("/orders"), "error: asset not found: /orders");
}

TEST_F(AssetTable, ReportsADamagedEntryInsteadOfServingGarbage) {
  // Bypasses add() to plant four bytes that do not unpack to the declared 100. The key is still
  // found, so the failure must come from unpacking.
  packed["/index.html"] = {{0x1b, 0xff, 0x00, 0x42}, 100};
  EXPECT_EQ(text_of("/"), "error: asset damaged: /index.html");
}

TEST(ContentTypes, FollowTheExtension) {
  // Includes an upper-case extension, a key without one, and "/v1.2/LICENSE", whose only dot
  // belongs to a folder and must not count.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"/index.html", "text/html"},
      {"/assets/index-D1.js", "text/javascript"},
      {"/assets/index-D1.CSS", "text/css"},
      {"/new_order.mp3", "audio/mpeg"},
      {"/logo.png", "image/png"},
      {"/no-image.svg", "image/svg+xml"},
      {"/favicon.ico", "image/x-icon"},
      {"/region.json", "application/json"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/README", "application/octet-stream"},
      {"/v1.2/LICENSE", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) {
    EXPECT_EQ(content_type_for(key), type) << key;
  }
}

TEST(EmbeddedTable, CarriesTheConsoleAndTheSplashPages) {
  for (const char* key : {"/index.html", "/splashscreen.html", "/logo.png", "/logo_lg.png", "/logo_w.png", "/favicon.ico",
                          "/apple-touch-icon.png", "/no-image.svg", "/new_order.mp3", "/service_request.mp3"}) {
    EXPECT_TRUE(vorel::assets::find_embedded_asset(key).has_value()) << key;
  }
  // The embedded table matches whole keys only; a near miss is not completed.
  EXPECT_FALSE(vorel::assets::find_embedded_asset("/index.htm").has_value());
  // Goes through the full path: "/splashscreen" resolves to "/splashscreen.html", which is
  // unpacked and searched for the product title.
  const auto splash = serve_asset(vorel::assets::find_embedded_asset, "/splashscreen");
  ASSERT_TRUE(std::holds_alternative<ServedAsset>(splash));
  const auto& bytes = std::get<ServedAsset>(splash).bytes;
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Vorel Merchant"), std::string::npos);
}

}  // namespace
