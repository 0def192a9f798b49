#pragma once

#include <functional>

namespace vorel::platform::gtk {

// Marks the calling thread as the UI thread; called once before any window exists.
void claim_ui_thread();
// Runs `work` on the UI thread and returns when it has run: at once when called there, else
// queued behind earlier work (so window operations keep their order and a delay that follows
// one counts from when it really happened). Once the event loop has ended nothing runs.
void run_on_ui_thread(std::function<void()> work);
// Called when the event loop has ended; releases callers still waiting.
void end_ui_loop();

}  // namespace vorel::platform::gtk
