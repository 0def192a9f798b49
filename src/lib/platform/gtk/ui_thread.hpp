#pragma once

#include <functional>

namespace vorel::platform::gtk {

// Runs `work` on the GTK main loop's thread: at once when called there, else queued in order.
void run_on_ui_thread(std::function<void()> work);
// Marks the calling thread as the UI thread; called once before any window exists.
void claim_ui_thread();

}  // namespace vorel::platform::gtk
