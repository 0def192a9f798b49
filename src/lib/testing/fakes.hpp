#pragma once

#include <queue>
#include <set>
#include <string>
#include <vector>

#include "runtime/task_runner.hpp"
#include "window/window_host.hpp"

namespace vorel::testing {

// A task runtime on a hand-driven clock: nothing runs until the test advances time.
class ManualTasks final : public runtime::TaskRunner {
 public:
  runtime::Clock::time_point now() const { return now_; }
  void spawn(runtime::Task task) override { spawn_after({}, std::move(task)); }
  void spawn_after(runtime::Clock::duration delay, runtime::Task task) override {
    queue_.push({now_ + delay, sequence_++, std::move(task)});
  }
  // Runs every task due up to `until`, each at its own due time, and leaves the clock there.
  void advance_to(runtime::Clock::time_point until) {
    while (!queue_.empty() && queue_.top().due <= until) {
      // Copied and popped before it runs, because the task may spawn others and so rearrange the
      // queue.
      auto entry = queue_.top();
      queue_.pop();
      // Delays asked for inside a task count from its own due time. When advancing to 100 ms, a
      // task due at 30 that spawns another 50 later puts it at 80, still within this call.
      now_ = entry.due;
      entry.task();
    }
    now_ = until;
  }

 private:
  struct Entry {
    runtime::Clock::time_point due;
    std::size_t sequence;
    runtime::Task task;
    bool operator>(const Entry& other) const {
      // Used through std::greater, this puts the earliest entry on top; equal due times run in the
      // order they were queued.
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };
  runtime::Clock::time_point now_{};
  std::size_t sequence_ = 0;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
};

// Records what the shell asks of its windows, with the time of each request.
class RecordingWindows final : public window::WindowHost {
 public:
  struct Event {
    runtime::Clock::duration at;
    std::string what;
    bool operator==(const Event&) const = default;
  };

  explicit RecordingWindows(const ManualTasks& clock) : clock_(clock) {}

  std::set<std::string, std::less<>> open{"main", "splashscreen"};
  std::set<std::string, std::less<>> maximized;
  std::vector<Event> events;

  bool exists(std::string_view label) const override { return open.contains(label); }
  void set_decorations(std::string_view label, bool on) override {
    record(label, on ? "decorated" : "frameless");
  }
  void show(std::string_view label) override { record(label, "show"); }
  void focus(std::string_view label) override { record(label, "focus"); }
  void hide(std::string_view label) override { record(label, "hide"); }
  void close(std::string_view label) override {
    if (open.erase(std::string(label)) != 0) {
      record(label, "close");
    }
  }
  void minimize(std::string_view label) override { record(label, "minimize"); }
  void set_urgent(std::string_view label, bool urgent) override {
    record(label, urgent ? "urgent" : "not-urgent");
  }
  void set_close_guard(std::string_view label, bool guarded) override {
    record(label, guarded ? "close-guarded" : "close-unguarded");
  }
  std::optional<std::string> toggle_maximize(std::string_view label) override {
    if (!exists(label)) {
      return "window not found: " + std::string(label);
    }
    if (maximized.erase(std::string(label)) == 0) {
      maximized.emplace(label);
    }
    return std::nullopt;
  }
  std::optional<bool> is_maximized(std::string_view label) const override {
    return exists(label) ? std::optional<bool>(maximized.contains(label)) : std::nullopt;
  }
  void start_move_drag(std::string_view label) override { record(label, "drag"); }

 private:
  void record(std::string_view label, std::string_view what) {
    // Time is counted from the clock's initial value: showing main after advancing to 20 ms
    // records 20 ms and "show main".
    events.push_back(
        {clock_.now() - runtime::Clock::time_point{}, std::string(what) + " " + std::string(label)});
  }
  const ManualTasks& clock_;
};

}  // namespace vorel::testing
