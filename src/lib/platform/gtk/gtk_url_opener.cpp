/*
 * Hands an address to the desktop's default application through GIO and returns nullopt on success
 * or a readable message on failure.
 */
#include <gio/gio.h>

#include "platform/shell_platform.hpp"

namespace vorel::platform {

namespace {

class DesktopUrlOpener final : public bridge::UrlOpener {
 public:
  std::optional<std::string> open(const std::string& url) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      return std::nullopt;
    }
    std::string message = error != nullptr ? error->message : "no application handles " + url;
    // The text was copied into a std::string above, so the GError can go; g_clear_error accepts a
    // null one.
    g_clear_error(&error);
    return message;
  }
};

}  // namespace

std::unique_ptr<bridge::UrlOpener> create_url_opener() { return std::make_unique<DesktopUrlOpener>(); }

}  // namespace vorel::platform
