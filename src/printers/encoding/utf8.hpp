#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorel::printers::encoding {

// Decodes the code point at `at` and advances past it; ill-formed sequences give U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& at);

void append_utf8(std::string& out, char32_t code_point);

// "&#N;": how the Standard's encoders write a character they cannot represent.
void append_character_reference(std::string& out, char32_t code_point);

}  // namespace vorel::printers::encoding
