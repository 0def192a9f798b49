#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorel::app {

struct Options {
  std::optional<std::string> config_file;  // --config FILE
  std::optional<std::string> trace_file;   // --trace FILE
  bool automation = false;                 // --automation: accept WebDriver sessions
  bool help = false;
  bool version = false;
};

// Parses the command line (without the program name); a message when it is not understood.
std::variant<Options, std::string> parse_options(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace vorel::app
