#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::printers {

// Converts ticket text (UTF-8) to the bytes a printer expects, by the Encoding Standard's label and encoder.
// An absent or unknown label means UTF-8, as do labels for UTF-16 and "replacement", whose encoders write
// UTF-8. A character the encoding cannot represent is written as "&#N;" with N its decimal code point.
std::string encode_text(std::string_view text, std::optional<std::string_view> label);

// The encoding whose encoder encode_text uses for a label.
std::string_view output_encoding(std::optional<std::string_view> label);

}  // namespace vorel::printers
