#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "runtime/task_runner.hpp"

namespace vorel::runtime {

// A few worker threads sharing one queue ordered by due time. Destruction drops tasks that are
// not yet due and joins the workers.
class ThreadPool final : public TaskRunner {
 public:
  explicit ThreadPool(std::size_t workers = 2);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Drops tasks not yet started and joins the workers; later spawns are ignored.
  void shutdown();

  void spawn(Task task) override;
  void spawn_after(Clock::duration delay, Task task) override;

 private:
  struct Entry {
    Clock::time_point due;
    std::size_t sequence;  // keeps tasks due at the same moment in submission order
    Task task;
    bool operator>(const Entry& other) const {
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  std::size_t next_sequence_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace vorel::runtime
