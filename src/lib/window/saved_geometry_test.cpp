#include "window/saved_geometry.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vorel::window {
namespace {

class SavedGeometry : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vorel-geometry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path file = dir / "main.json";
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) {
    std::filesystem::create_directories(dir);
    std::ofstream(file) << text;
  }
};

TEST_F(SavedGeometry, ComesBackAsItWasSaved) {
  const Geometry g{120, -20, 1100, 720, true};
  save_geometry(file, g);
  EXPECT_EQ(load_geometry(file, 960, 600), g);
}

TEST_F(SavedGeometry, NothingUsableGivesNoPlace) {
  EXPECT_EQ(load_geometry(file, 960, 600), std::nullopt);  // never saved
  for (const char* text : {"", "not json", "[]", R"({"x":1,"y":2,"width":1000})", R"({"x":1,"y":2,"width":"1000","height":700})",
                           R"({"x":1,"y":2,"width":500,"height":700})", R"({"x":1,"y":2,"width":1000,"height":99999})",
                           R"({"x":99999,"y":2,"width":1000,"height":700})"}) {
    write(text);
    EXPECT_EQ(load_geometry(file, 960, 600), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace vorel::window
