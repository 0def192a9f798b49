/*
 * Splits a request target into path and query values and converts percent-encoding both ways. The
 * target is cut at its raw separators before anything is decoded, so an encoded "&" or "?" stays
 * part of its value.
 */
#include "http/query_string.hpp"

#include <cctype>

namespace vorel::http {
namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_space, bool& ok) {
  std::string out;
  ok = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" has size 3, so 0 + 2 < 3 holds and gives "A",
      // while "%4" fails and rejects the whole text.
      const int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        ok = false;
        return {};
      }
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += (plus_is_space && c == '+') ? ' ' : c;
    }
  }
  return out;
}

std::string query_param(std::string_view target, std::string_view name) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    // The name is compared as it was sent, undecoded, and the first match wins even when its value
    // is empty or malformed.
    if (pair.substr(0, eq) == name) {
      if (eq == std::string_view::npos) return {};
      bool ok = false;
      auto value = percent_decode(pair.substr(eq + 1), true, ok);
      return ok ? value : std::string();
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

std::string decoded_path(std::string_view target) {
  bool ok = false;
  // A plus sign stands for a space only in query values; in a path it stays a plus.
  auto path = percent_decode(target.substr(0, target.find('?')), false, ok);
  return ok ? path : std::string();
}

std::string percent_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum must not get a negative value and the shift below indexes hex: byte
  // 0xC3 gives 12 and 3, hence "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace vorel::http
