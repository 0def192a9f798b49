// Build-time tool: writes the encoder tables of the table-driven legacy encodings as C++ source, taking
// each table from ICU's converter (round-trip mappings only) and applying the corrections that make it
// match the Encoding Standard.
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};
struct CodePointBytes {
  char32_t code_point;
  std::uint16_t bytes;
};
struct CodePageOverride {
  std::string_view encoding;
  std::span<const CodePointRange> removed;
  std::span<const CodePointBytes> mapped;
};

#include "code_page_overrides.inc"

struct Source {
  std::string_view encoding;
  const char* icu_name;  // nullptr: the table comes from the overrides alone
};

constexpr Source k_sources[] = {
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "iso-8859_10-1998"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "iso-8859_14-1998"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", nullptr},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "ibm-1168_P100-2002"},
    {"macintosh", "macos-0_2-10.2"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "macos-7_3-10.2"},
    {"GBK", "GBK"},
    {"Big5", "ibm-1375_P100-2008"},
    {"EUC-JP", "EUC-JP"},
    {"Shift_JIS", "Shift_JIS"},
    {"EUC-KR", "windows-949"},
};

using Table = std::map<char32_t, std::vector<unsigned char>>;

struct Converter {
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    handle = ucnv_open(name, &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + name);
    ucnv_setFromUCallBack(handle, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~Converter() { ucnv_close(handle); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::vector<unsigned char> encode(char32_t code_point) {
    UChar units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, code_point);
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(handle);
    const int32_t written = ucnv_fromUChars(handle, out, sizeof out, units, length, &status);
    if (U_FAILURE(status)) return {};
    return {out, out + written};
  }

  // ICU also applies one-way fallback mappings when encoding; only the round-trip set is kept.
  std::vector<char32_t> round_trip_code_points() {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    ucnv_getUnicodeSet(handle, set, UCNV_ROUNDTRIP_SET, &status);
    std::vector<char32_t> code_points;
    for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
      UChar32 first = 0;
      UChar32 last = 0;
      uset_getItem(set, i, &first, &last, nullptr, 0, &status);
      for (UChar32 cp = std::max<UChar32>(first, 0x80); cp <= last; ++cp) code_points.push_back(cp);
    }
    uset_close(set);
    return code_points;
  }

  UConverter* handle = nullptr;
};

// The Standard's Big5 encoder never produces the HKSCS lead bytes below A1, and no table encoding it
// offers produces more than two bytes (EUC-JP's three-byte JIS X 0212 forms are decode-only).
bool standard_produces(std::string_view encoding, const std::vector<unsigned char>& bytes) {
  if (bytes.empty() || bytes.size() > 2) return false;
  return !(encoding == "Big5" && bytes.size() == 2 && bytes[0] < 0xA1);
}

Table icu_table(const Source& source) {
  Table table;
  if (source.icu_name == nullptr) return table;
  Converter converter(source.icu_name);
  for (char32_t cp : converter.round_trip_code_points()) {
    auto bytes = converter.encode(cp);
    if (standard_produces(source.encoding, bytes)) table.emplace(cp, std::move(bytes));
  }
  return table;
}

void apply_overrides(std::string_view encoding, Table& table) {
  for (const auto& row : k_overrides) {
    if (row.encoding != encoding) continue;
    for (const auto& range : row.removed)
      table.erase(table.lower_bound(range.first), table.upper_bound(range.last));
    for (const auto& entry : row.mapped) {
      std::vector<unsigned char> bytes;
      if (entry.bytes > 0xFF) bytes.push_back(static_cast<unsigned char>(entry.bytes >> 8));
      bytes.push_back(static_cast<unsigned char>(entry.bytes & 0xFF));
      table[entry.code_point] = std::move(bytes);
    }
  }
}

std::string identifier(std::string_view encoding) {
  std::string id = "k_";
  for (char c : encoding)
    id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  return id;
}

void write_table(std::ostream& out, std::string_view encoding, const Table& table) {
  out << "constexpr CodePageEntry " << identifier(encoding) << "[] = {\n";
  int column = 0;
  for (const auto& [cp, bytes] : table) {
    unsigned value = bytes.size() == 1 ? bytes[0] : (bytes[0] << 8 | bytes[1]);
    char cell[32];
    std::snprintf(cell, sizeof cell, "{0x%X,0x%X},", static_cast<unsigned>(cp), value);
    out << cell << (++column % 8 == 0 ? "\n" : "");
  }
  out << "};\n";
}

std::uint32_t gb18030_pointer(const std::vector<unsigned char>& b) {
  return (((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30);
}

// Four-byte gb18030 runs for the BMP code points the two-byte table does not hold, as ICU assigns them.
// Code points ICU writes with two bytes that the Standard's two-byte index gives to other code points
// (private-use ones) have no form at all: a run with no pointer marks them.
void write_gb18030_ranges(std::ostream& out, const Table& two_byte) {
  Converter converter("gb18030");
  out << "constexpr Gb18030Range k_gb18030_ranges[] = {\n";
  constexpr std::int64_t k_hole = INT64_MIN;
  std::int64_t previous_offset = k_hole + 1;
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (two_byte.contains(cp) || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    const auto bytes = converter.encode(cp);
    const std::uint32_t pointer = bytes.size() == 4 ? gb18030_pointer(bytes) : 0;
    const std::int64_t offset = bytes.size() == 4 ? static_cast<std::int64_t>(pointer) - cp : k_hole;
    if (offset != previous_offset) {
      out << "{0x" << std::hex << static_cast<unsigned>(cp) << ", " << std::dec
          << (offset == k_hole ? "k_no_pointer" : std::to_string(pointer)) << "},\n";
    }
    previous_offset = offset;
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_code_pages OUTPUT.cpp\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Generated by generate_code_pages from ICU's converters; do not edit.\n"
      << "#include \"encoding/code_page_data.hpp\"\n\nnamespace vorel::printers::encoding {\nnamespace {\n\n";
  Table gbk;
  for (const auto& source : k_sources) {
    Table table = icu_table(source);
    apply_overrides(source.encoding, table);
    write_table(out, source.encoding, table);
    if (source.encoding == "GBK") gbk = table;
  }
  write_gb18030_ranges(out, gbk);
  out << "\nconstexpr CodePageTable k_tables[] = {\n";
  for (const auto& source : k_sources)
    out << "    {\"" << source.encoding << "\", " << identifier(source.encoding) << "},\n";
  out << "};\n\n}  // namespace\n\n"
      << "std::span<const CodePageTable> code_page_tables() { return k_tables; }\n"
      << "std::span<const Gb18030Range> gb18030_ranges() { return k_gb18030_ranges; }\n\n"
      << "}  // namespace vorel::printers::encoding\n";
  return out.good() ? 0 : 1;
}
