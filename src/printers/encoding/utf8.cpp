/*
 * Converts between UTF-8 bytes and code points one character at a time, and writes decimal
 * character references. The decoder moves an index that the caller owns, while the writers append
 * to the caller's string, so nothing is kept between calls.
 */
#include "encoding/utf8.hpp"

#include <algorithm>
#include <charconv>

namespace vorel::printers::encoding {

// `at` must be below text.size(), because the lead byte is read unchecked. Each call advances by
// at least one byte, so a loop over the text ends.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    // `minimum` is the smallest value that needs this length. It refuses overlong forms: E0 80 80
    // decodes to 0, below 0x800, and gives U+FFFD.
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return 0xFFFD;
  }
  std::size_t i = at + 1;
  for (; i < at + length; ++i) {
    // The byte that breaks a sequence is left unread: C3 41 gives U+FFFD, then 'A'.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) break;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  const bool complete = i == at + length;
  at = complete ? i : std::max(i, at + 1);
  if (!complete || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_character_reference(std::string& out, char32_t code_point) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(code_point)).ptr;
  out += "&#";
  out.append(digits, end);
  out += ';';
}

}  // namespace vorel::printers::encoding
