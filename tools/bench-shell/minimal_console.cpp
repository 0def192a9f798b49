// The like-with-like yardstick for the shell: the shell's two windows and pages from the same embedded
// assets, through the same scheme, with the same paint probe and trace (`--trace FILE`), and the same
// hand-off at the splash's minimum time, but none of the shell's own work: no bridge, commands,
// configuration, workers, printers or saved geometry. The shell's cost is what it adds to this.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "app/trace.hpp"
#include "app/window_table.hpp"
#include "assets/asset_source.hpp"
#include "page/page_scripts.hpp"
#include "platform/gtk/asset_scheme.hpp"
#include "startup/handoff.hpp"

namespace {

using vorel::app::Trace;

struct View {
  std::string label;
  Trace* trace;
  GtkWidget* window = nullptr;
};

void on_paint(WebKitUserContentManager*, JSCValue*, gpointer data) {
  auto* view = static_cast<View*>(data);
  view->trace->mark("first-paint " + view->label);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* view = static_cast<View*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) view->trace->mark("load-committed " + view->label);
}

GtkWidget* open_window(WebKitWebContext* context, const vorel::platform::WindowSpec& spec, View& view) {
  auto* content = webkit_user_content_manager_new();
  if (view.trace->enabled()) {
    webkit_user_content_manager_register_script_message_handler(content, "vorelTrace");
    g_signal_connect(content, "script-message-received::vorelTrace", G_CALLBACK(on_paint), &view);
    auto* probe = webkit_user_script_new(vorel::page::paint_probe_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
  }
  auto* web = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_signal_connect(web, "load-changed", G_CALLBACK(on_load_changed), &view);
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
  gtk_widget_show(GTK_WIDGET(web));
  view.trace->mark("load-started " + view.label);
  webkit_web_view_load_uri(web, vorel::platform::gtk::app_url(spec.page).c_str());
  if (spec.visible) {
    gtk_widget_show(window);
  } else {
    gtk_widget_realize(window);
  }
  return window;
}

template <typename Duration>
guint after(Duration delay, GSourceFunc run, gpointer data) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  return g_timeout_add(static_cast<guint>(std::max<decltype(ms)>(ms, 0)), run, data);
}

}  // namespace

int main(int argc, char** argv) {
  const auto started_at = std::chrono::steady_clock::now();
  std::optional<std::string> trace_file;
  if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) trace_file = argv[2];
  Trace trace(trace_file);
  trace.mark("started");
  gtk_init(&argc, &argv);
  static const vorel::assets::AssetTable table = vorel::assets::find_embedded_asset;
  auto* context = webkit_web_context_new();
  vorel::platform::gtk::register_asset_scheme(context, table);

  const auto specs = vorel::app::window_table();
  static View splash{.label = specs[0].label, .trace = &trace};
  static View main_view{.label = specs[1].label, .trace = &trace};
  splash.window = open_window(context, specs[0], splash);
  main_view.window = open_window(context, specs[1], main_view);
  g_signal_connect(main_view.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // Counted from the start, as the shell counts its minimum.
  after(vorel::startup::kMinimumSplashTime - (std::chrono::steady_clock::now() - started_at), [](gpointer) -> gboolean {
    gtk_widget_show(main_view.window);
    main_view.trace->mark("main-shown");
    gtk_widget_hide(splash.window);
    after(vorel::startup::kSplashCloseDelay, [](gpointer) -> gboolean {
      gtk_widget_destroy(splash.window);
      return G_SOURCE_REMOVE;
    }, nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  return 0;
}
