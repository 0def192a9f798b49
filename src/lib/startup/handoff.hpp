#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/task_runner.hpp"
#include "startup/setup_state.hpp"
#include "window/window_host.hpp"

namespace vorel::startup {

inline constexpr auto kMinimumSplashTime = std::chrono::seconds(2);
inline constexpr auto kSplashCloseDelay = std::chrono::milliseconds(50);

// The splash hand-off: the main window is revealed once the front end and the shell's own
// start-up have both reported, never before `started_at` + two seconds, and exactly once.
class Handoff {
 public:
  using Now = std::function<runtime::Clock::time_point()>;

  Handoff(SetupState& state, runtime::TaskRunner& tasks, window::WindowHost& windows, Now now);

  // Runs once on the UI thread before the event loop: frameless main window, backend-ready task.
  void run_setup_hook();
  // The body of `set_complete`: nullopt on success, else the failure message.
  std::optional<std::string> set_complete(std::string_view task);

 private:
  void backend_ready();
  void minimum_time_gate(runtime::Clock::time_point started_at);
  void reveal();

  SetupState& state_;
  runtime::TaskRunner& tasks_;
  window::WindowHost& windows_;
  Now now_;
};

}  // namespace vorel::startup
