/*
 * Builds the fixed descriptions of the splash and main windows, returning a fresh copy on each
 * call. The splash starts visible and on top at a fixed size, while the main window starts hidden
 * and alone gets the desktop shell API.
 */
#pragma once

#include <array>

#include "platform/shell_platform.hpp"

namespace vorel::app {

// The two windows, as the operating system shows them.
inline std::array<platform::WindowSpec, 2> window_table() {
  return {{
      {.label = "splashscreen",
       .title = "Vorel Merchant",
       .page = "/splashscreen.html",
       .width = 540,
       .height = 360,
       .minimum_size = std::nullopt,
       .resizable = false,
       .visible = true,
       .always_on_top = true,
       .desktop_shell_api = false},
      {.label = "main",
       .title = "Vorel Merchant",
       .page = "index.html",
       .width = 1200,
       .height = 800,
       .minimum_size = std::pair{960, 680},
       .resizable = true,
       .visible = false,
       .always_on_top = false,
       .desktop_shell_api = true},
  }};
}

}  // namespace vorel::app
