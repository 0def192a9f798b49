/*
 * Tests the configuration override from choosing the file to generating the script. The file tests
 * work in a temporary directory of their own and check the returned object, message or path, while
 * the script test inspects the generated text without running it.
 */
#include "config/config_override.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using vorel::config::config_override_path;
using vorel::config::config_override_script;
using vorel::config::load_config_override;

class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's directory.
    dir = fs::temp_directory_path() / ("vorel-config-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const std::string& name, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, so the text is on file before
    // the path is returned.
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(ConfigFiles, LoadsAnObjectOfTexts) {
  const auto loaded =
      load_config_override(write("c.json", R"({"url":"https://api.example","webSocketUrl":""})"));
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(loaded));
  EXPECT_EQ(std::get<nlohmann::json>(loaded)["webSocketUrl"], "");
}

TEST_F(ConfigFiles, RejectsWhatIsNotAnObjectOfTexts) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{\"url\": ", "not valid JSON"},
      {"[\"https://x\"]", "must hold a JSON object"},
      {R"({"url": 5})", "`url` must be a string"},
  };
  for (const auto& [text, message] : cases) {
    // Opening the stream truncates the file, so each case replaces the text of the one before.
    const auto loaded = load_config_override(write("bad.json", text));
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << text;
    EXPECT_NE(std::get<std::string>(loaded).find(message), std::string::npos)
        << std::get<std::string>(loaded);
  }
  EXPECT_NE(std::get<std::string>(load_config_override(dir / "missing.json")).find("cannot read"),
            std::string::npos);
}

TEST_F(ConfigFiles, OptionBeatsEnvironmentBeatsUserFile) {
  // No config.json exists yet, so there is nothing to fall back on.
  EXPECT_EQ(config_override_path(std::nullopt, nullptr, dir), std::nullopt);
  write("config.json", "{}");
  // An empty variable counts as unset, which leaves the user file.
  EXPECT_EQ(config_override_path(std::nullopt, "", dir), dir / "config.json");
  EXPECT_EQ(config_override_path(std::nullopt, "/etc/vorel.json", dir), fs::path("/etc/vorel.json"));
  EXPECT_EQ(config_override_path("/opt/c.json", "/etc/vorel.json", dir), fs::path("/opt/c.json"));
}

TEST(ConfigScript, EmbedsTheOverrideAsAnEscapedLiteral) {
  const auto script = config_override_script({{"url", "</script>\"'\u2028"}});
  // Compared with the script source: the double quote appears as \" and U+2028 as a six-character
  // escape, while the tag and the apostrophe stay as they are.
  EXPECT_NE(script.find(R"("url":"</script>\"'\u2028")"), std::string::npos) << script;
  EXPECT_NE(script.find("Object.assign({}, value, override)"), std::string::npos);
}

}  // namespace
