/*
 * Appends one timed line per event to the trace file, or does nothing when no file was given.
 */
#include "app/trace.hpp"

#include <chrono>
#include <stdexcept>

namespace vorel::app {

Trace::Trace(const std::optional<std::string>& file) {
  if (!file) {
    return;
  }
  file_.reset(std::fopen(file->c_str(), "a"));
  if (!file_) {
    throw std::runtime_error("cannot open trace file " + *file);
  }
}

void Trace::mark(std::string_view event) {
  if (!file_) {
    return;
  }
  // Read before taking the lock, so lines from competing threads can land slightly out of time
  // order.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const double ms = std::chrono::duration<double, std::milli>(now).count();
  std::lock_guard lock(mutex_);
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(file_.get(), "%.3f %.*s\n", ms, static_cast<int>(event.size()), event.data());
  std::fflush(file_.get());
}

}  // namespace vorel::app
