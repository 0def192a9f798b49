#pragma once

#include <string>
#include <string_view>

namespace vorel::printers::win32 {

std::wstring to_utf16(std::string_view utf8);
// Ill-formed UTF-16 (lone surrogates) becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace vorel::printers::win32
