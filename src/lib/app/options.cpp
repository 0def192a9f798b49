/*
 * Turns the command-line words into an Options value, or into a message at the first word that is
 * not understood.
 */
#include "app/options.hpp"

namespace vorel::app {

// Keep this text in step with the comparisons in parse_options; nothing ties the two together.
const char* const kUsage =
    "Usage: vorel-merchant [--config FILE] [--automation] [--trace FILE]\n"
    "  --config FILE   JSON object overriding the page's __DANTRO_CONFIG__ block\n"
    "                  (default: $VOREL_CONFIG, else config.json in the user's config folder)\n"
    "  --automation    allow WebDriver sessions through WebKitWebDriver\n"
    "  --trace FILE    append start-up timings (monotonic ms and event) to FILE\n";

std::variant<Options, std::string> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    // Takes the next word and moves the loop past it: for "--config a.json", `i` goes from 0 to 1
    // and the loop resumes at 2. The word is not inspected, so "--config --help" names a file
    // "--help".
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        return std::nullopt;
      }
      return args[++i];
    };
    if (arg == "--config" || arg == "--trace") {
      auto file = value();
      if (!file) {
        return arg + " needs a file name";
      }
      (arg == "--config" ? options.config_file : options.trace_file) = std::move(file);
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return "unknown option " + arg;
    }
  }
  return options;
}

}  // namespace vorel::app
