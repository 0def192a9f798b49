#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::window {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kSplashLabel = "splashscreen";

// The windowing layer as the shell's logic sees it: windows addressed by label. Every call may
// come from any thread; the layer carries it to the UI thread. Operations on a window that does
// not exist (never created, already closed) do nothing.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual bool exists(std::string_view label) const = 0;
  virtual void set_decorations(std::string_view label, bool on) = 0;
  virtual void show(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  virtual void close(std::string_view label) = 0;
  virtual void minimize(std::string_view label) = 0;
  // Asks the desktop to draw attention to the window (task bar flashing) until cleared.
  virtual void set_urgent(std::string_view label, bool urgent) = 0;
  // While guarded, the desktop's close button (or Alt+F4) only asks the page, which may then close
  // the window itself; a console that receives orders says first that they will not be heard.
  virtual void set_close_guard(std::string_view label, bool guarded) = 0;

  // Synchronous; called from the UI thread. An error message when the query or change fails.
  virtual std::optional<std::string> toggle_maximize(std::string_view label) = 0;
  virtual std::optional<bool> is_maximized(std::string_view label) const = 0;
  // Starts moving the window with the pointer button that is down, as a title bar would.
  virtual void start_move_drag(std::string_view label) = 0;
};

}  // namespace vorel::window
