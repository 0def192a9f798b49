#include "window/saved_geometry.hpp"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace vorel::window {
namespace {

constexpr int kLargestScreen = 16384;

bool plausible(const Geometry& g, int min_width, int min_height) {
  const auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  return within(g.width, min_width, kLargestScreen) && within(g.height, min_height, kLargestScreen) &&
         within(g.x, -kLargestScreen, kLargestScreen) && within(g.y, -kLargestScreen, kLargestScreen);
}

}  // namespace

std::optional<Geometry> load_geometry(const std::filesystem::path& file, int min_width, int min_height) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto number = [&j](const char* key) -> std::optional<int> {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
  };
  const auto x = number("x"), y = number("y"), width = number("width"), height = number("height");
  if (!x || !y || !width || !height) return std::nullopt;
  const auto maximized = j.find("maximized");
  Geometry g{*x, *y, *width, *height, maximized != j.end() && maximized->is_boolean() && maximized->get<bool>()};
  if (!plausible(g, min_width, min_height)) return std::nullopt;
  return g;
}

void save_geometry(const std::filesystem::path& file, const Geometry& g) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  const auto temporary = std::filesystem::path(file).concat(".new");
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return;
    out << nlohmann::json{{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}, {"maximized", g.maximized}}
               .dump();
    if (!out) return;
  }
  std::filesystem::rename(temporary, file, ignored);
}

}  // namespace vorel::window
