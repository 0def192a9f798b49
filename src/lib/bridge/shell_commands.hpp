#pragma once

#include "bridge/command_registry.hpp"
#include "bridge/url_opener.hpp"
#include "startup/handoff.hpp"
#include "window/window_host.hpp"

namespace vorel::bridge {

// The console's own commands: `set_complete` and the three window commands.
void register_shell_commands(CommandRegistry& registry, startup::Handoff& handoff,
                             window::WindowHost& windows);

// What `__DESKTOP_SHELL__` needs besides `invoke`: the URL opener (`open_url`), the window query
// (`is_maximized`) and moving the frameless window from the page's header (`start_window_drag`).
void register_shell_features(CommandRegistry& registry, window::WindowHost& windows, UrlOpener& opener);

}  // namespace vorel::bridge
