// For the independent decoder check: prints, for each encoding label given, a line "= LABEL" and then
// every code point from U+0080 to U+2FFFF that the encoder maps, with its bytes ("HEX-CODE-POINT HEX-BYTES"
// per line); or with "--labels" every label of the table and the encoding it names.
#include <cstdio>
#include <iostream>
#include <string>

#include "encoding/labels.hpp"
#include "encoding/utf8.hpp"
#include "text_encoding.hpp"

namespace enc = vorel::printers::encoding;

namespace {

constexpr char32_t k_last = 0x2FFFF;

void print_mapped(const std::string& bytes) {
  std::size_t line_start = 0;
  char32_t cp = 0x80;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    const std::string_view line(bytes.data() + line_start, i - line_start);
    line_start = i + 1;
    const std::string reference = "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    if (line != reference) {
      std::printf("%X ", static_cast<unsigned>(cp));
      for (unsigned char b : line) std::printf("%02X", b);
      std::printf("\n");
    }
    cp = cp == 0xD7FF ? 0xE000 : cp + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: encoding_table_dump LABEL... | --labels\n";
    return 2;
  }
  if (std::string(argv[1]) == "--labels") {
    for (const auto& entry : enc::all_labels()) std::cout << entry.label << ' ' << entry.encoding << '\n';
    return 0;
  }
  // One encoder run over every scalar value, each followed by a line feed: the table encoders never emit
  // 0x0A inside a character, and a stateful encoder sees the same sequence a ticket would give it.
  std::string text;
  for (char32_t cp = 0x80; cp <= k_last; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    enc::append_utf8(text, cp);
    text += '\n';
  }
  for (int i = 1; i < argc; ++i) {
    std::printf("= %s\n", argv[i]);
    print_mapped(vorel::printers::encode_text(text, argv[i]));
  }
  return 0;
}
