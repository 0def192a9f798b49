#include "bridge/shell_commands.hpp"

namespace vorel::bridge {

void register_shell_commands(CommandRegistry& registry, startup::Handoff& handoff,
                             window::WindowHost& windows) {
  registry.add(
      "set_complete",
      [&handoff](const Args& args) {
        const auto error = handoff.set_complete(args.required_string("task"));
        return error ? Reply::failure(*error) : Reply::success();
      },
      RunOn::task_runtime);
  registry.add("minimize_window", [&windows](const Args& args) {
    windows.minimize(args.caller());
    return Reply::success();
  });
  registry.add("toggle_maximize_window", [&windows](const Args& args) {
    const auto error = windows.toggle_maximize(args.caller());
    return error ? Reply::failure(*error) : Reply::success();
  });
  registry.add("set_window_attention", [&windows](const Args& args) {
    windows.set_urgent(args.caller(), args.required_bool("urgent"));
    return Reply::success();
  });
  registry.add("set_close_guard", [&windows](const Args& args) {
    windows.set_close_guard(args.caller(), args.required_bool("guarded"));
    return Reply::success();
  });
  registry.add("close_window", [&windows](const Args& args) {
    windows.close(args.caller());
    return Reply::success();
  });
}

void register_shell_features(CommandRegistry& registry, window::WindowHost& windows, UrlOpener& opener) {
  registry.add("open_url", [&opener](const Args& args) {
    const auto url = args.required_string("url");
    // Checked before the opener is called, so a refused address never reaches the desktop.
    if (!is_openable_url(url)) {
      return Reply::failure("refused to open " + url +
                            ": only http, https, mailto and tel addresses are opened");
    }
    const auto error = opener.open(url);
    return error ? Reply::failure(*error) : Reply::success();
  });
  registry.add("is_maximized", [&windows](const Args& args) {
    const auto maximized = windows.is_maximized(args.caller());
    // An empty optional means there is no such window, which is not the same as false.
    return maximized ? Reply::success(*maximized) : Reply::failure("window not found: " + args.caller());
  });
  registry.add("start_window_drag", [&windows](const Args& args) {
    windows.start_move_drag(args.caller());
    return Reply::success();
  });
}

}  // namespace vorel::bridge
