/*
 * Checks which fields the flags fill and the exact wording of the messages for bad command lines.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

namespace {

using vorel::app::Options;
using vorel::app::parse_options;

TEST(Options, ReadsTheShellsFlags) {
  const auto parsed = parse_options({"--config", "/etc/c.json", "--automation", "--trace", "/tmp/t"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const auto& options = std::get<Options>(parsed);
  EXPECT_EQ(options.config_file, "/etc/c.json");
  EXPECT_EQ(options.trace_file, "/tmp/t");
  EXPECT_TRUE(options.automation);
}

TEST(Options, RejectsUnknownOptionsAndMissingValues) {
  // std::get throws if parsing succeeded, so an accepted bad option fails the test as well.
  EXPECT_EQ(std::get<std::string>(parse_options({"--fullscreen"})), "unknown option --fullscreen");
  EXPECT_EQ(std::get<std::string>(parse_options({"--config"})), "--config needs a file name");
}

}  // namespace
