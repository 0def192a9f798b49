#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::bridge {

// Hands an address to the desktop's default handler, outside the console.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // nullopt on success, else the failure message.
  virtual std::optional<std::string> open(const std::string& url) = 0;
};

// Only these schemes leave the console: web pages, mail and phone links. Anything else (file:,
// custom handlers) could start arbitrary programs on the counter PC.
bool is_openable_url(std::string_view url);

}  // namespace vorel::bridge
