#pragma once

#include <chrono>
#include <functional>

namespace vorel::runtime {

using Clock = std::chrono::steady_clock;
using Task = std::function<void()>;

// The asynchronous task runtime as the start-up hand-off sees it: run now, or after a delay,
// on some worker thread; the caller never waits.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void spawn(Task task) = 0;
  virtual void spawn_after(Clock::duration delay, Task task) = 0;
};

}  // namespace vorel::runtime
