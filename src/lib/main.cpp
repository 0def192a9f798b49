/*
 * Starts the desktop shell: parses the command line, opens the trace, wires the subsystems
 * together and runs the event loop. main deals with bad options, help and version before anything
 * is built, then calls run_shell, which creates the platform, registers the commands, creates the
 * windows and blocks in the loop. The parts refer to one another, so the order of construction
 * matters, as does stopping the workers before the locals are destroyed. A std::exception that
 * escapes ends in one message and a failing exit code.
 */
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/options.hpp"
#include "app/trace.hpp"
#include "app/window_table.hpp"
#include "assets/asset_source.hpp"
#include "bridge/shell_commands.hpp"
#include "config/config_override.hpp"
#include "page/page_scripts.hpp"
#include "platform/shell_platform.hpp"
#include "runtime/thread_pool.hpp"
#include "startup/handoff.hpp"

#ifdef VOREL_HAS_PRINTER_COMMANDS
#include "printer_commands.hpp"
#endif

namespace {

using namespace vorel;

constexpr const char* kAppId = "com.dantro.m";

std::filesystem::path user_dir(const char* base) { return std::filesystem::path(base) / kAppId; }

// Page scripts every window gets: the deployment override (when there is one) and the link rule.
std::vector<std::string> page_scripts(const app::Options& options) {
  std::vector<std::string> scripts;
  const auto file = config::config_override_path(options.config_file, std::getenv("VOREL_CONFIG"),
                                                 user_dir(g_get_user_config_dir()));
  if (file) {
    auto loaded = config::load_config_override(*file);
    if (auto* error = std::get_if<std::string>(&loaded)) {
      // A chosen file that cannot be used stops the start: main prints this message and no window
      // is created.
      throw std::runtime_error(*error);
    }
    scripts.push_back(config::config_override_script(std::get<nlohmann::json>(loaded)));
  }
  scripts.push_back(page::link_clicks_script());
  return scripts;
}

int run_shell(int argc, char** argv, const app::Options& options, app::Trace& trace) {
  // Taken first, so the setup state counts from before the scripts are read and the platform is
  // built.
  const auto started_at = runtime::Clock::now();
  trace.mark("started " + std::to_string(::getpid()));
  startup::SetupState setup_state(started_at);
  runtime::ThreadPool tasks;
  bridge::CommandRegistry commands;

  const platform::PlatformSettings settings{.data_dir = user_dir(g_get_user_data_dir()),
                                            .cache_dir = user_dir(g_get_user_cache_dir()),
                                            .page_scripts = page_scripts(options),
                                            .automation = options.automation};
  // The registry is still empty here. It is filled below, before the windows are created and their
  // pages can call it.
  auto shell =
      platform::create_platform(argc, argv, settings, {commands, tasks, trace, assets::find_embedded_asset});
  auto opener = platform::create_url_opener();
  // Needs the shell as its window host, so it cannot be built before the platform.
  startup::Handoff handoff(setup_state, tasks, *shell, runtime::Clock::now);
  bridge::register_shell_commands(commands, handoff, *shell);
  bridge::register_shell_features(commands, *shell, *opener);
#ifdef VOREL_HAS_PRINTER_COMMANDS
  printers::register_printer_commands(commands);
#endif
  for (const auto& spec : app::window_table()) {
    shell->create_window(spec);
  }
  shell->run([&handoff] { handoff.run_setup_hook(); });
  // Workers may still hold timers that reach the windows and the hand-off: stop them first.
  tasks.shutdown();
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before GTK is initialised, because GTK derives the window class from the program name.
  g_set_prgname(kAppId);
  g_set_application_name("Vorel Merchant");
  const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "vorel-merchant: %s\n%s", error->c_str(), app::kUsage);
    // A usage error gets its own code, distinct from the EXIT_FAILURE of a start that went wrong.
    return 2;
  }
  const auto& options = std::get<app::Options>(parsed);
  if (options.help || options.version) {
    std::fputs(options.help ? app::kUsage : "Vorel Merchant 1.2.0\n", stdout);
    return EXIT_SUCCESS;
  }
  try {
    // Lives outside run_shell, so it outlasts the platform that keeps writing to it.
    app::Trace trace(options.trace_file);
    return run_shell(argc, argv, options, trace);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorel-merchant: fatal: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
