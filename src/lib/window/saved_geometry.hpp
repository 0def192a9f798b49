#pragma once

#include <filesystem>
#include <optional>

namespace vorel::window {

// Where and how large a window was when it last closed, so the next start puts it back there.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;

  bool operator==(const Geometry&) const = default;
};

// The geometry kept in `file`, or nullopt when there is none or it is unreadable or implausible
// (a size under `min_width` x `min_height`, or beyond any screen).
std::optional<Geometry> load_geometry(const std::filesystem::path& file, int min_width, int min_height);

// Writes the geometry; a failure only costs the next start its saved place.
void save_geometry(const std::filesystem::path& file, const Geometry& geometry);

}  // namespace vorel::window
