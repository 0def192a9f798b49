#pragma once

#include <string_view>

namespace vorel::printers {

// True when the UTF-8 text is empty or holds only characters with the Unicode White_Space property.
bool is_blank(std::string_view text);

}  // namespace vorel::printers
