// The yardstick for the shell's start-up and memory: one WebKitGTK window on a static page, with
// the same first-paint probe and trace format as the shell (`--trace FILE`).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The script posts from the second of two nested animation frames, so the message leaves only
// after the browser has had one whole frame to draw the page. The handler name in it must match
// the one registered in main.
constexpr const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>Minimal</title>
<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;
font-family:system-ui,sans-serif;background:linear-gradient(160deg,#f8fafc,#e0f2fe)}</style></head>
<body><h1>Minimal web view</h1>
<script>requestAnimationFrame(() => requestAnimationFrame(() =>
  window.webkit.messageHandlers.vorelTrace.postMessage("paint")));</script>
</body></html>)html";

std::FILE* trace = nullptr;

// Writes steady-clock milliseconds counted from the clock's own epoch, so only the differences
// between lines mean anything. Each line is flushed at once and survives even if the process is
// killed.
void mark(const char* event) {
  if (trace == nullptr) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(trace, "%.3f %s\n", std::chrono::duration<double, std::milli>(now).count(), event);
  std::fflush(trace);
}

void on_paint(WebKitUserContentManager*, JSCValue*, gpointer) { mark("first-paint minimal"); }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) mark("load-committed minimal");
}

}  // namespace

int main(int argc, char** argv) {
  // Without exactly these two arguments, or when the file cannot be opened, trace stays null and
  // mark does nothing. Append mode lets repeated runs collect in one file.
  if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) {
    trace = std::fopen(argv[2], "a");
  }
  mark("started");
  gtk_init(&argc, &argv);
  auto* content = webkit_user_content_manager_new();
  // The handler and its signal must be in place before the page loads, because the script posts
  // only once. The part after "::" in the signal name has to equal the registered name.
  webkit_user_content_manager_register_script_message_handler(content, "vorelTrace");
  g_signal_connect(content, "script-message-received::vorelTrace", G_CALLBACK(on_paint), nullptr);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 540, 360);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  mark("load-started minimal");
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
