#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorel::printers::encoding {

// One code point of a table encoding: one byte when `bytes` < 0x100, otherwise lead byte then trail byte.
struct CodePageEntry {
  char32_t code_point;
  std::uint16_t bytes;
};

// An encoding whose encoder is a plain code point to bytes lookup, entries sorted by code point.
struct CodePageTable {
  std::string_view encoding;
  std::span<const CodePageEntry> entries;
};

// A run of gb18030 four-byte pointers: code points from `code_point` on take consecutive pointers from
// `pointer`, or have no four-byte form when it is k_no_pointer.
inline constexpr std::uint32_t k_no_pointer = 0xFFFFFFFF;
struct Gb18030Range {
  char32_t code_point;
  std::uint32_t pointer;
};

// Generated at build time from ICU's converters, corrected to the Encoding Standard's indexes.
std::span<const CodePageTable> code_page_tables();
std::span<const Gb18030Range> gb18030_ranges();

}  // namespace vorel::printers::encoding
