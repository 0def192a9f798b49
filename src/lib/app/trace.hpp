#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::app {

// Start-up timeline for benchmarks and end-to-end tests: one line per event, "<ms> <event>",
// where <ms> is the monotonic clock (CLOCK_MONOTONIC) in milliseconds. Off unless a file is given.
class Trace {
 public:
  explicit Trace(const std::optional<std::string>& file = std::nullopt);

  bool enabled() const { return file_ != nullptr; }
  void mark(std::string_view event);

 private:
  std::mutex mutex_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
};

}  // namespace vorel::app
