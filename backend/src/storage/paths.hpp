#pragma once
// Object paths: plain segments only, so a path can never leave the bucket's directory.
#include <optional>
#include <string>
#include <vector>

namespace vorel::storage {

inline constexpr const char* kBucket = "merchant-images";
inline constexpr std::size_t kMaxObjectBytes = 1024 * 1024;
// Per store, over all its folders; a picture and its small copy ("<name>_small") are one picture.
inline constexpr long long kMaxPicturesPerStore = 200;
inline constexpr long long kMaxBytesPerStore = kMaxPicturesPerStore * static_cast<long long>(kMaxObjectBytes);

// Splits "a/b/c.jpg" into checked segments; nullopt for empty, absolute, dotted or odd paths.
std::optional<std::vector<std::string>> split_object_path(const std::string& path);

// The image type named by the content type and confirmed by the file's first bytes; nullopt otherwise.
std::optional<std::string> image_type(const std::string& content_type, const std::string& bytes);

}  // namespace vorel::storage
