#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "page/page_scripts.hpp"
#include "platform/gtk/asset_scheme.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/ui_thread.hpp"
#include "platform/media_permission.hpp"
#include "platform/shell_platform.hpp"
#include "window/saved_geometry.hpp"

namespace vorel::platform {

namespace {

// Width in pixels of the strip along each edge that resizes the window; it lies on top of the
// page's own area.
constexpr int kResizeBorder = 6;

// The latest button press. A move drag starts later, from a page command, and GTK then needs the
// button, position and time of the press behind it. Button 0 means none has been seen.
struct PointerPress {
  guint button = 0;
  double x_root = 0;
  double y_root = 0;
  guint32 time = 0;
};

struct Window {
  std::string label;
  app::Trace* trace = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  PointerPress last_press;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool close_guarded = false;
  // A resizable window remembers where it was: kept here while it moves, written when it closes.
  std::filesystem::path geometry_file;
  window::Geometry geometry;
  // Set when the page itself closes the window, which the guard then lets through.
  bool closing = false;
};

// Creates the directory with its parents and sets mode 0700, replacing the permissions of one that
// already exists. Either step throws on failure, which stops the start.
void make_private_dir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  // The web view keeps the signed-in session and the offline database here: user-only access.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

// The console's own pages may use the camera (scan page) and list media devices; nothing else.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // The address is null until a page has been loaded; it then counts as empty text.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string_view page = uri ? uri : "";
  // Stays false for any other kind of request, which is therefore denied.
  bool allow = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    allow = platform::grant_media(
        {.page_uri = page,
         .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
         .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
         .display = webkit_user_media_permission_is_for_display_device(media) != FALSE});
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    allow = platform::is_app_page(page);
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Maps a point to the edge or corner it lies on, or to nothing in the interior. With a width of
// 800 and a border of 6, x below 6 is left and x from 794 is right. Top and bottom are tested
// first, each combined with left and right, so that corners win over plain sides.
std::optional<GdkWindowEdge> edge_at(GtkWindow* window, double x, double y) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  const bool left = x < kResizeBorder;
  const bool right = x >= width - kResizeBorder;
  const bool top = y < kResizeBorder;
  const bool bottom = y >= height - kResizeBorder;
  if (top)
    return left ? GDK_WINDOW_EDGE_NORTH_WEST : right ? GDK_WINDOW_EDGE_NORTH_EAST : GDK_WINDOW_EDGE_NORTH;
  if (bottom)
    return left ? GDK_WINDOW_EDGE_SOUTH_WEST : right ? GDK_WINDOW_EDGE_SOUTH_EAST : GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

const char* cursor_for(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

// A maximized or fixed-size window leaves its outermost pixels to the page.
bool can_resize_from_edges(const Window& w) {
  return gtk_window_get_resizable(w.window) && !gtk_window_is_maximized(w.window);
}

class GtkPlatform final : public ShellPlatform {
 public:
  GtkPlatform(const PlatformSettings& settings, PlatformParts parts)
      : settings_(settings), parts_(std::move(parts)) {
    gtk::claim_ui_thread();
    make_private_dir(settings.data_dir);
    make_private_dir(settings.cache_dir);
    auto* data = webkit_website_data_manager_new("base-data-directory", settings.data_dir.c_str(),
                                                 "base-cache-directory", settings.cache_dir.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    gtk::register_asset_scheme(context_, parts_.assets);
    g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), nullptr);
    if (settings.automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
  }

  void create_window(const WindowSpec& spec) override {
    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.label = spec.label;
    w.trace = &parts_.trace;
    w.view = create_view(spec, w);
    w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(w.window, spec.title.c_str());
    gtk_window_set_default_size(w.window, spec.width, spec.height);
    if (spec.minimum_size) {
      GdkGeometry geometry{};
      geometry.min_width = spec.minimum_size->first;
      geometry.min_height = spec.minimum_size->second;
      gtk_window_set_geometry_hints(w.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(w.window, spec.resizable);
    gtk_window_set_decorated(w.window, FALSE);
    place(w, spec);
    gtk_window_set_keep_above(w.window, spec.always_on_top);
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
    gtk_widget_show(GTK_WIDGET(w.view));
    connect_window_signals(w);
    const std::string url = gtk::app_url(spec.page);
    parts_.trace.mark("load-started " + w.label);
    webkit_web_view_load_uri(w.view, url.c_str());
    if (spec.visible) {
      gtk_widget_show(GTK_WIDGET(w.window));
    } else {
      gtk_widget_realize(GTK_WIDGET(w.window));
    }
    {
      std::lock_guard lock(labels_mutex_);
      labels_.insert(spec.label);
    }
    windows_.emplace(spec.label, std::move(owned));
  }

  void run(const std::function<void()>& setup_hook) override {
    setup_hook();
    // Without a window no destroy signal would ever call gtk_main_quit, and gtk_main would not
    // return.
    if (!windows_.empty()) {
      gtk_main();
    }
    gtk::end_ui_loop();
  }

  bool exists(std::string_view label) const override {
    // Reads the label set rather than the window map, so a worker thread can ask too.
    std::lock_guard lock(labels_mutex_);
    return labels_.contains(std::string(label));
  }

  void set_decorations(std::string_view label, bool on) override {
    on_window(label, [on](Window& w) { gtk_window_set_decorated(w.window, on); });
  }
  void show(std::string_view label) override {
    on_window(label, [this](Window& w) {
      gtk_widget_show(GTK_WIDGET(w.window));
      parts_.trace.mark(w.label + "-shown");
    });
  }
  void focus(std::string_view label) override {
    on_window(label, [](Window& w) { gtk_window_present(w.window); });
  }
  void hide(std::string_view label) override {
    on_window(label, [this](Window& w) {
      gtk_widget_hide(GTK_WIDGET(w.window));
      parts_.trace.mark(w.label + "-hidden");
    });
  }
  void close(std::string_view label) override {
    on_window(label, [](Window& w) {
      w.closing = true;
      gtk_window_close(w.window);
    });
  }
  void set_close_guard(std::string_view label, bool guarded) override {
    on_window(label, [guarded](Window& w) { w.close_guarded = guarded; });
  }
  void minimize(std::string_view label) override {
    on_window(label, [](Window& w) { gtk_window_iconify(w.window); });
  }
  void set_urgent(std::string_view label, bool urgent) override {
    on_window(label, [urgent](Window& w) { gtk_window_set_urgency_hint(w.window, urgent ? TRUE : FALSE); });
  }

  // Looks the window up directly instead of going through on_window, because the caller needs the
  // error at once. It must therefore run on the UI thread.
  std::optional<std::string> toggle_maximize(std::string_view label) override {
    Window* w = find(label);
    if (w == nullptr) {
      return "window not found: " + std::string(label);
    }
    if (gtk_window_is_maximized(w->window)) {
      gtk_window_unmaximize(w->window);
    } else {
      // This is a request to the window manager; on_state tells the page once the state has really
      // changed.
      gtk_window_maximize(w->window);
    }
    return std::nullopt;
  }

  std::optional<bool> is_maximized(std::string_view label) const override {
    const Window* w = find(label);
    return w == nullptr ? std::nullopt : std::optional<bool>(gtk_window_is_maximized(w->window));
  }

  void start_move_drag(std::string_view label) override {
    on_window(label, [](Window& w) {
      // The page's command carries no coordinates, so the drag starts from the recorded press.
      // Without one the call does nothing.
      if (w.last_press.button != 0) {
        gtk_window_begin_move_drag(w.window, static_cast<gint>(w.last_press.button),
                                   static_cast<gint>(w.last_press.x_root),
                                   static_cast<gint>(w.last_press.y_root), w.last_press.time);
      }
    });
  }

 private:
  Window* find(std::string_view label) const {
    const auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // Copies the label, since the caller's text may be gone by the time the action runs. The window
  // is looked up at that moment too, so an action for a window closed meanwhile is dropped.
  void on_window(std::string_view label, std::function<void(Window&)> action) {
    gtk::run_on_ui_thread([this, name = std::string(label), action = std::move(action)] {
      if (Window* w = find(name)) {
        action(*w);
      }
    });
  }

  // Attaches the bridge and the scripts to the content manager before the view exists, so they are
  // in place for its first load. The view is returned rather than stored, so w.view is still null
  // in here.
  WebKitWebView* create_view(const WindowSpec& spec, Window& w) {
    auto* content = webkit_user_content_manager_new();
    bridge_.attach(content, spec.label);
    for (const auto& source : settings_.page_scripts) {
      add_script(content, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    }
    if (spec.desktop_shell_api) {
      add_script(content, page::desktop_shell_script(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    }
    // Without tracing, neither the paint probe nor its message handler is installed.
    if (parts_.trace.enabled()) {
      webkit_user_content_manager_register_script_message_handler(content, "vorelTrace");
      g_signal_connect(content, "script-message-received::vorelTrace", G_CALLBACK(on_paint), &w);
      add_script(content, page::paint_probe_script(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    }
    auto* settings = webkit_settings_new();
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, settings_.automation);
    // Under automation the camera is WebKit's mock device, so the tests never depend on real hardware.
    webkit_settings_set_enable_mock_capture_devices(settings, settings_.automation);
    // Alerts for new orders and calls play with sound though nobody touched the page: the default policy
    // would only let muted media start on its own.
    auto* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, "settings", settings,
        "website-policies", policies, "is-controlled-by-automation", settings_.automation ? TRUE : FALSE, nullptr));
    // The view holds its own references to these three objects.
    g_object_unref(policies);
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    if (parts_.trace.enabled()) {
      g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &w);
    }
    // Still carries its floating reference, which gtk_container_add takes over in create_window.
    return view;
  }

  static void add_script(WebKitUserContentManager* content, const std::string& source,
                         WebKitUserScriptInjectionTime when) {
    // The null lists put no limit on page addresses, but the script runs in the top frame only,
    // not in embedded frames.
    auto* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  void connect_window_signals(Window& w) {
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
    g_signal_connect(w.window, "notify::is-active", G_CALLBACK(on_active_changed), &w);
    g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_state), &w);
    gtk_widget_add_events(GTK_WIDGET(w.view), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_press), &w);
    g_signal_connect(w.view, "motion-notify-event", G_CALLBACK(on_motion), &w);
  }

  // A download saves where the desktop keeps downloads; the page is told where it went (or why it did
  // not), so staff can find the file. "failed" comes before "finished".
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
  }

  static void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    g_object_set_data_full(G_OBJECT(download), "vorel-download-error",
                           g_strdup(error ? error->message : "failed"), g_free);
  }

  static void on_download_finished(WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (!view) return;
    nlohmann::json result;
    const auto* failure = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "vorel-download-error"));
    if (failure) {
      result = {{"ok", false}, {"message", failure}};
    } else {
      const char* uri = webkit_download_get_destination(download);
      gchar* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
      result = {{"ok", true}, {"path", path ? path : (uri ? uri : "")}};
      g_free(path);
    }
    const std::string script = "window.__DESKTOP_SHELL__ && window.__DESKTOP_SHELL__.__emit('download', " +
                               result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Sends a script without waiting: no callback is given, so its result and any error go unseen.
  // The length -1 means the text ends at its NUL.
  static void emit(Window& w, const char* script) {
    webkit_web_view_evaluate_javascript(w.view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    if (!w.close_guarded || w.closing) return FALSE;
    emit(w, "window.__DESKTOP_SHELL__ && window.__DESKTOP_SHELL__.__emit('close-requested')");
    return TRUE;
  }

  static void notify_resized(Window& w) {
    // The && guard turns this into a no-op on pages without the desktop API.
    emit(w, "window.__DESKTOP_SHELL__ && window.__DESKTOP_SHELL__.__emit('resized')");
  }

  static void on_active_changed(GtkWindow* window, GParamSpec*, gpointer data) {
    emit(*static_cast<Window*>(data),
         gtk_window_is_active(window)
             ? "window.__DESKTOP_SHELL__ && window.__DESKTOP_SHELL__.__emit('focus', true)"
             : "window.__DESKTOP_SHELL__ && window.__DESKTOP_SHELL__.__emit('focus', false)");
  }

  void place(Window& w, const WindowSpec& spec) {
    if (!spec.resizable) {
      gtk_window_set_position(w.window, GTK_WIN_POS_CENTER);
      return;
    }
    w.geometry_file = settings_.data_dir / ("window-" + spec.label + ".json");
    const auto minimum = spec.minimum_size.value_or(std::pair{1, 1});
    const auto saved = window::load_geometry(w.geometry_file, minimum.first, minimum.second);
    if (!saved) {
      gtk_window_set_position(w.window, GTK_WIN_POS_CENTER);
      return;
    }
    w.geometry = *saved;
    gtk_window_set_default_size(w.window, saved->width, saved->height);
    gtk_window_move(w.window, saved->x, saved->y);
    if (saved->maximized) gtk_window_maximize(w.window);
  }

  static void remember_place(Window& w) {
    if (w.geometry_file.empty() || w.maximized || gtk_window_is_maximized(w.window)) return;
    gtk_window_get_position(w.window, &w.geometry.x, &w.geometry.y);
    gtk_window_get_size(w.window, &w.geometry.width, &w.geometry.height);
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    remember_place(w);
    if (event->width != w.width || event->height != w.height) {
      w.width = event->width;
      w.height = event->height;
      notify_resized(w);
    }
    return FALSE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // Other state changes, such as focus, arrive here as well; only a flip of the maximized bit is
    // passed on.
    if (maximized != w.maximized) {
      w.maximized = maximized;
      notify_resized(w);
    }
    return FALSE;
  }

  // Frameless windows have no border to grab: the outermost pixels of the page resize the window.
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    // GTK reports a double click as an extra event after the ordinary presses; skipping it keeps
    // last_press at a real press.
    if (event->type != GDK_BUTTON_PRESS) {
      return FALSE;
    }
    // Recorded before the edge test and for any position, because start_move_drag needs presses in
    // the page's header.
    w.last_press = {event->button, event->x_root, event->y_root, event->time};
    const auto edge = edge_at(w.window, event->x, event->y);
    if (event->button == GDK_BUTTON_PRIMARY && edge && can_resize_from_edges(w)) {
      gtk_window_begin_resize_drag(w.window, *edge, static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                   event->time);
      // Consumes the press, so the page does not also see a click on the border.
      return TRUE;
    }
    return FALSE;
  }

  static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    const auto edge = can_resize_from_edges(w) ? edge_at(w.window, event->x, event->y) : std::nullopt;
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (!edge) {
      return FALSE;
    }
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_for(*edge));
    gdk_window_set_cursor(surface, cursor);
    // The cursor theme may lack the name; the cursor is then null and there is nothing to release.
    if (cursor != nullptr) {
      g_object_unref(cursor);
    }
    return TRUE;
  }

  static void on_destroy(GtkWidget* widget, gpointer data) {
    auto& self = *static_cast<GtkPlatform*>(data);
    for (auto it = self.windows_.begin(); it != self.windows_.end(); ++it) {
      if (GTK_WIDGET(it->second->window) == widget) {
        self.parts_.trace.mark(it->first + "-closed");
        if (!it->second->geometry_file.empty()) {
          it->second->geometry.maximized = it->second->maximized;
          window::save_geometry(it->second->geometry_file, it->second->geometry);
        }
        {
          std::lock_guard lock(self.labels_mutex_);
          self.labels_.erase(it->first);
        }
        self.windows_.erase(it);
        break;
      }
    }
    if (self.windows_.empty()) {
      gtk_main_quit();
    }
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    const auto& w = *static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
      w.trace->mark("load-committed " + w.label);
    }
  }

  static void on_paint(WebKitUserContentManager*, JSCValue*, gpointer data) {
    const auto& w = *static_cast<Window*>(data);
    w.trace->mark("first-paint " + w.label);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vorel-merchant");
    webkit_application_info_set_version(info, 1, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Passes the platform on, so that the session's request for a view can find the main window.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_wants_view), data);
  }

  // WebDriver drives the console's own main window rather than opening new ones.
  static WebKitWebView* on_automation_wants_view(WebKitAutomationSession*, gpointer data) {
    Window* main = static_cast<GtkPlatform*>(data)->find(window::kMainLabel);
    // Null once the main window has been closed, so the session then gets no view.
    return main == nullptr ? nullptr : main->view;
  }

  PlatformSettings settings_;
  PlatformParts parts_;
  // Built from members of parts_, which must therefore be declared before it.
  gtk::BridgeTransport bridge_{parts_.commands, parts_.tasks, parts_.trace};
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  mutable std::mutex labels_mutex_;
  std::set<std::string> labels_;
};

}  // namespace

std::unique_ptr<ShellPlatform> create_platform(int& argc, char**& argv, const PlatformSettings& settings,
                                               PlatformParts parts) {
  // Has to succeed before any widget is made. GTK removes the options it recognises from argc and
  // argv, hence the references. A failure is thrown, so main prints it and exits.
  if (!gtk_init_check(&argc, &argv)) {
    throw std::runtime_error("cannot open the display (is DISPLAY set?)");
  }
  return std::make_unique<GtkPlatform>(settings, std::move(parts));
}

}  // namespace vorel::platform
