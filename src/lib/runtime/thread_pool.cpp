/*
 * Runs tasks on worker threads that share one queue, with the earliest due time on top. Spawning
 * pushes an entry under the mutex and wakes a worker, which sleeps until the top entry is due and
 * runs it unlocked. Shutdown sets the stop flag, empties the queue and joins.
 */
#include "runtime/thread_pool.hpp"

#include <cstdio>
#include <exception>

namespace vorel::runtime {

ThreadPool::ThreadPool(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] { work(); });
  }
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_ = {};
  }
  wake_.notify_all();
  // Destroying the jthreads joins them. The mutex must be free by now, because workers need it to
  // see stopping_ and leave.
  workers_.clear();
}

void ThreadPool::spawn(Task task) { spawn_after(Clock::duration::zero(), std::move(task)); }

void ThreadPool::spawn_after(Clock::duration delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    queue_.push(Entry{Clock::now() + delay, next_sequence_++, std::move(task)});
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto due = queue_.top().due;  // a copy: the entry may be taken while this thread waits
    if (due > Clock::now()) {
      // An earlier task or shutdown can end this wait, so the loop looks at the queue afresh.
      wake_.wait_until(lock, due);
      continue;
    }
    Task task = queue_.top().task;
    queue_.pop();
    // Running unlocked lets the task spawn others without deadlock.
    lock.unlock();
    try {
      task();
    } catch (const std::exception& error) {
      // A failing task ends alone; the runtime and the other tasks go on.
      std::fprintf(stderr, "[shell] task failed: %s\n", error.what());
    }
    lock.lock();
  }
}

}  // namespace vorel::runtime
