/*
 * Decides when the splash gives way to the main window. Reports from the front end and the back
 * end set flags under the SetupState lock, and the report that completes the pair claims the
 * hand-off. That caller then passes through the minimum-time gate, which reveals at once or
 * schedules the reveal. Queued tasks capture this, so the Handoff must outlive them.
 */
#include "startup/handoff.hpp"

namespace vorel::startup {

using window::kMainLabel;
using window::kSplashLabel;

Handoff::Handoff(SetupState& state, runtime::TaskRunner& tasks, window::WindowHost& windows, Now now)
    : state_(state), tasks_(tasks), windows_(windows), now_(std::move(now)) {}

void Handoff::run_setup_hook() {
  if (windows_.exists(kMainLabel)) {
    windows_.set_decorations(kMainLabel, false);
  }
  tasks_.spawn([this] { backend_ready(); });
}

void Handoff::backend_ready() {
  // Filled under the lock and acted on after it, so window calls and spawning happen with the lock
  // released.
  std::optional<runtime::Clock::time_point> reveal_from;
  // A poisoned lock means a failed holder: give up quietly, the splash simply stays.
  state_.with_lock([&](SetupFlags& flags, runtime::Clock::time_point started_at) {
    flags.backend_done = true;
    if (!flags.handed_off && flags.frontend_done) {
      flags.handed_off = true;
      reveal_from = started_at;
    }
  });
  if (reveal_from) {
    minimum_time_gate(*reveal_from);
  }
}

std::optional<std::string> Handoff::set_complete(std::string_view task) {
  std::optional<std::string> error;
  std::optional<runtime::Clock::time_point> reveal_from;
  const bool locked = state_.with_lock([&](SetupFlags& flags, runtime::Clock::time_point started_at) {
    if (task == "frontend") {
      flags.frontend_done = true;
    } else if (task == "backend") {
      flags.backend_done = true;
    } else {
      error = "Invalid task: " + std::string(task);
      return;
    }
    // Setting handed_off in the same locked step as the check lets one report win, however many
    // arrive or repeat.
    if (!flags.handed_off && flags.frontend_done && flags.backend_done) {
      flags.handed_off = true;
      reveal_from = started_at;
    }
  });
  if (!locked) {
    return "poisoned lock: another task failed inside";
  }
  if (reveal_from) {
    minimum_time_gate(*reveal_from);
  }
  return error;
}

// A pair completed 500 ms after the start waits another 1500 ms; one completed at 5 s reveals
// immediately.
void Handoff::minimum_time_gate(runtime::Clock::time_point started_at) {
  const auto elapsed = now_() - started_at;
  if (elapsed >= kMinimumSplashTime) {
    reveal();
    return;
  }
  tasks_.spawn_after(kMinimumSplashTime - elapsed, [this] { reveal(); });
}

void Handoff::reveal() {
  if (windows_.exists(kMainLabel)) {
    windows_.show(kMainLabel);
    windows_.focus(kMainLabel);
  }
  if (windows_.exists(kSplashLabel)) {
    windows_.hide(kSplashLabel);
    tasks_.spawn_after(kSplashCloseDelay, [this] {
      // Checked again because the splash may have been closed during the delay.
      if (windows_.exists(kSplashLabel)) {
        windows_.close(kSplashLabel);
      }
    });
  }
}

}  // namespace vorel::startup
