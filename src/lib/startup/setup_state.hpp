#pragma once

#include <functional>
#include <mutex>

#include "runtime/task_runner.hpp"

namespace vorel::startup {

struct SetupFlags {
  bool frontend_done = false;
  bool backend_done = false;
  bool handed_off = false;
};

// The start-up record of the hand-off: `started_at` plus the flags under one mutex. A holder that
// fails (throws) while holding the lock poisons it for good, so no later party acts on flags a
// failed update may have left half-written.
class SetupState {
 public:
  explicit SetupState(runtime::Clock::time_point started_at) : started_at_(started_at) {}

  // Runs `body` under the lock with the flags and `started_at`. Returns false, without running
  // it, when the lock is poisoned. An exception from `body` poisons the lock and propagates.
  bool with_lock(const std::function<void(SetupFlags&, runtime::Clock::time_point)>& body);

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  SetupFlags flags_;
  const runtime::Clock::time_point started_at_;
};

}  // namespace vorel::startup
