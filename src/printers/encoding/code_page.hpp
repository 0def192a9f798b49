#pragma once

#include <string>
#include <string_view>

namespace vorel::printers::encoding {

// The encoder of one table-driven legacy encoding, or nullptr when the encoding is not table-driven.
class CodePage;
const CodePage* find_code_page(std::string_view encoding);

// Appends the encoding of a UTF-8 text; ill-formed input decodes to U+FFFD first.
void encode_with(const CodePage& code_page, std::string_view text, std::string& out);
void encode_gb18030(std::string_view text, std::string& out);
void encode_iso_2022_jp(std::string_view text, std::string& out);
void encode_x_user_defined(std::string_view text, std::string& out);

}  // namespace vorel::printers::encoding
