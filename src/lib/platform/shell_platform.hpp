#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/trace.hpp"
#include "assets/asset_source.hpp"
#include "bridge/command_registry.hpp"
#include "bridge/url_opener.hpp"
#include "runtime/task_runner.hpp"
#include "window/window_host.hpp"

namespace vorel::platform {

// One row of the window table.
struct WindowSpec {
  std::string label;
  std::string title;
  std::string page;  // path on the shell's own origin
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> minimum_size;
  bool resizable = true;
  bool visible = true;
  bool always_on_top = false;
  bool desktop_shell_api = false;  // publish `__DESKTOP_SHELL__` to this window's pages
};

struct PlatformSettings {
  std::filesystem::path data_dir;  // the web view's storage; created private to the user
  std::filesystem::path cache_dir;
  std::vector<std::string> page_scripts;  // run before every page's own scripts, in order
  bool automation = false;                // accept WebDriver sessions
};

// The windowing and web-view layer. The GTK + WebKitGTK implementation lives under gtk/; a
// Win32 + WebView2 one would stand beside it behind this same interface.
class ShellPlatform : public window::WindowHost {
 public:
  virtual void create_window(const WindowSpec& spec) = 0;
  // Runs `setup_hook` on the UI thread, then the event loop until the last window has closed.
  virtual void run(const std::function<void()>& setup_hook) = 0;
};

struct PlatformParts {
  const bridge::CommandRegistry& commands;
  runtime::TaskRunner& tasks;
  app::Trace& trace;
  assets::AssetTable assets;
};

// Fails (throws) when the windowing system cannot start, for example without a display.
std::unique_ptr<ShellPlatform> create_platform(int& argc, char**& argv, const PlatformSettings& settings,
                                               PlatformParts parts);

// The desktop's default handler for an address (browser, mail client, dialler).
std::unique_ptr<bridge::UrlOpener> create_url_opener();

}  // namespace vorel::platform
