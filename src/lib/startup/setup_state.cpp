/*
 * Serialises access to the start-up flags; a throwing body sets the poison mark before the mutex
 * is released.
 */
#include "startup/setup_state.hpp"

namespace vorel::startup {

bool SetupState::with_lock(const std::function<void(SetupFlags&, runtime::Clock::time_point)>& body) {
  std::lock_guard lock(mutex_);
  if (poisoned_) {
    return false;
  }
  try {
    body(flags_, started_at_);
  } catch (...) {
    poisoned_ = true;
    throw;
  }
  return true;
}

}  // namespace vorel::startup
