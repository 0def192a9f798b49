/*
 * Checks object paths segment by segment and recognises images by declared type plus leading
 * bytes, answering nullopt on a refusal.
 */
#include "storage/paths.hpp"

namespace vorel::storage {
namespace {

bool plain_segment(const std::string& s) {
  // Refusing a leading dot rules out "." and ".." as well as hidden names.
  if (s.empty() || s.size() > 128 || s.front() == '.') return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool starts_with(const std::string& bytes, std::string_view magic, std::size_t at = 0) {
  // The size test comes first because compare() throws when at lies past the end.
  return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
}

}  // namespace

std::optional<std::vector<std::string>> split_object_path(const std::string& path) {
  if (path.empty() || path.size() > 512) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty segment fails here, which catches "/a", "a//b" and "a/".
    if (!plain_segment(seg)) return std::nullopt;
    parts.push_back(std::move(seg));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.size() > 4) return std::nullopt;
  return parts;
}

std::optional<std::string> image_type(const std::string& content_type, const std::string& bytes) {
  const std::string type = content_type.substr(0, content_type.find(';'));
  if (type == "image/jpeg" && starts_with(bytes, "\xFF\xD8\xFF")) return type;
  if (type == "image/png" && starts_with(bytes, "\x89PNG\r\n\x1A\n")) return type;
  if (type == "image/gif" && (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a"))) return type;
  // In a WebP file bytes 4 to 7 hold the RIFF size, so the second mark sits at offset 8.
  if (type == "image/webp" && starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return type;
  return std::nullopt;
}

}  // namespace vorel::storage
