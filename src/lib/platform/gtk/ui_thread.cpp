/*
 * Moves work from other threads onto the GLib main loop and blocks the caller until it has run.
 * The closure travels in a heap-allocated Work whose promise wakes the caller. claim_ui_thread has
 * to come first, since the stored id decides between running directly and queueing.
 */
#include "platform/gtk/ui_thread.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vorel::platform::gtk {

namespace {

std::thread::id ui_thread_id;
std::atomic<bool> loop_ended{false};

struct Work {
  std::function<void()> run;
  std::promise<void> done;
};

gboolean run_once(gpointer data) {
  auto* work = static_cast<Work*>(data);
  work->run();
  work->done.set_value();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

void claim_ui_thread() { ui_thread_id = std::this_thread::get_id(); }

void end_ui_loop() { loop_ended = true; }

void run_on_ui_thread(std::function<void()> work) {
  if (std::this_thread::get_id() == ui_thread_id) {
    work();
    return;
  }
  if (loop_ended) {
    return;
  }
  // GLib frees this through destroy_work once the source is removed, so the caller keeps just the
  // future.
  auto* queued = new Work{std::move(work), {}};
  auto finished = queued->done.get_future();
  // Idle sources of one priority run in the order they were added.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, queued, destroy_work);
  // The 20 ms timeout lets a waiting caller notice loop_ended, as work left queued then may not
  // run.
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready && !loop_ended) {
  }
}

}  // namespace vorel::platform::gtk
