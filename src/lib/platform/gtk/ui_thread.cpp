#include "platform/gtk/ui_thread.hpp"

#include <glib.h>

#include <thread>

namespace vorel::platform::gtk {

namespace {

std::thread::id ui_thread_id;

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void claim_ui_thread() { ui_thread_id = std::this_thread::get_id(); }

void run_on_ui_thread(std::function<void()> work) {
  if (std::this_thread::get_id() == ui_thread_id) {
    work();
    return;
  }
  // Idle sources of one priority run in the order they were added, so operations keep their order.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy_work);
}

}  // namespace vorel::platform::gtk
