#include "unicode_space.hpp"

#include <algorithm>
#include <array>

#include "encoding/utf8.hpp"

namespace vorel::printers {
namespace {

// The White_Space property, which is small and stable; no ICU is needed for it on Windows.
constexpr std::array<char32_t, 25> k_white_space = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

}  // namespace

bool is_blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t cp = encoding::next_code_point(text, at);
    if (std::find(k_white_space.begin(), k_white_space.end(), cp) == k_white_space.end()) return false;
  }
  return true;
}

}  // namespace vorel::printers
