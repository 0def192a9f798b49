/*
 * Encodes UTF-8 text into legacy byte encodings, appending to the caller's string. Each code point
 * is looked up in a table or, where the encoding needs more, computed; one without a form becomes
 * a character reference. Lookups are built when an encoding is first requested and kept until the
 * program ends, so their pointers can be held. The gb18030 encoder borrows the GBK table and the
 * ISO-2022-JP encoder the EUC-JP table, so both must be among the generated tables.
 */
#include "encoding/code_page.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "encoding/code_page_data.hpp"
#include "encoding/utf8.hpp"

namespace vorel::printers::encoding {

// Looks code points up in a flat array for the BMP (built once per encoding, on first use) so that
// encoding stays a constant-time step per character; the few astral entries are searched.
class CodePage {
 public:
  // Zero marks an unmapped code point. That cannot clash with U+0000, because the encoders handle
  // ASCII before any lookup.
  explicit CodePage(const CodePageTable& table) : entries_(table.entries), bmp_(0x10000, 0) {
    for (const auto& entry : entries_) {
      if (entry.code_point <= 0xFFFF) bmp_[entry.code_point] = entry.bytes;
    }
  }

  // 0 when the encoding has no bytes for the code point.
  std::uint16_t bytes_for(char32_t cp) const {
    if (cp <= 0xFFFF) return bmp_[cp];
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), cp,
                         [](const CodePageEntry& e, char32_t value) { return e.code_point < value; });
    return it != entries_.end() && it->code_point == cp ? it->bytes : 0;
  }

 private:
  std::span<const CodePageEntry> entries_;
  std::vector<std::uint16_t> bmp_;
};

namespace {

void append_bytes(std::string& out, std::uint16_t bytes) {
  // 0xA2E3 is written as A2 then E3, and 0x80 as a single byte.
  if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
  out += static_cast<char>(bytes & 0xFF);
}

// ASCII passes through every table encoding unchanged, so runs of it are copied whole.
template <typename Encode>
void for_each_code_point(std::string_view text, std::string& out, Encode encode) {
  out.reserve(out.size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    out.append(text.data() + at, end - at);
    at = end;
    // The loop has no step of its own: next_code_point must move `at` past the character it
    // decodes.
    if (at < text.size()) encode(next_code_point(text, at));
  }
}

constexpr std::uint32_t k_gb18030_euro_two_byte = 0xA2E3;
constexpr std::uint32_t k_gb18030_e7c7_pointer = 7457;
constexpr std::uint32_t k_gb18030_astral_base = 189000;

// k_no_pointer for the code points the Standard leaves without a four-byte form.
std::uint32_t gb18030_four_byte_pointer(char32_t cp) {
  if (cp == 0xE7C7) return k_gb18030_e7c7_pointer;
  if (cp >= 0x10000) return k_gb18030_astral_base + (cp - 0x10000);
  const auto ranges = gb18030_ranges();
  const auto it =
      std::upper_bound(ranges.begin(), ranges.end(), cp,
                       [](char32_t value, const Gb18030Range& r) { return value < r.code_point; });
  // The run holding `cp` is the one before the first that starts after it. The runs must begin no
  // later than the smallest code point passed in, or std::prev would step before the start.
  const auto& range = *std::prev(it);
  return range.pointer == k_no_pointer ? k_no_pointer : range.pointer + (cp - range.code_point);
}

void append_gb18030_four_bytes(std::string& out, std::uint32_t pointer) {
  // Splits the pointer into digits of base 126, 10, 126 and 10. Pointer 189000, for U+10000, gives
  // 15, 0, 0, 0 and so the bytes 90 30 81 30.
  const std::uint32_t b1 = pointer / (10 * 126 * 10);
  pointer %= 10 * 126 * 10;
  const std::uint32_t b2 = pointer / (10 * 126);
  pointer %= 10 * 126;
  out += static_cast<char>(b1 + 0x81);
  out += static_cast<char>(b2 + 0x30);
  out += static_cast<char>(pointer / 10 + 0x81);
  out += static_cast<char>(pointer % 10 + 0x30);
}

// Half-width katakana U+FF61..U+FF9F become their full-width forms in ISO-2022-JP.
constexpr std::array<char16_t, 63> k_iso_2022_jp_katakana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// JIS X 0208 row and cell of a code point, from the EUC-JP table's two-byte entries.
std::optional<std::uint16_t> jis0208_bytes(const CodePage& euc_jp, char32_t cp) {
  const std::uint16_t bytes = euc_jp.bytes_for(cp);
  // Rejects unmapped code points, single bytes, and the pairs led by 8E, which are half-width
  // katakana and not JIS X 0208.
  if (bytes <= 0xFF || (bytes >> 8) == 0x8E) return std::nullopt;
  // Clears the high bit of both bytes: A4A2 becomes 2422.
  return static_cast<std::uint16_t>(bytes - 0x8080);
}

enum class Iso2022JpState { ascii, roman, jis0208 };

}  // namespace

const CodePage* find_code_page(std::string_view encoding) {
  static std::mutex mutex;
  static std::map<std::string_view, std::unique_ptr<CodePage>> built;
  const auto tables = code_page_tables();
  const auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const CodePageTable& t) { return t.encoding == encoding; });
  if (table == tables.end()) return nullptr;
  // Held while building too, so threads that ask for the same encoding first do not build it
  // twice.
  std::lock_guard lock(mutex);
  // The key views the table's own name and not the argument, whose text may be gone after the
  // call.
  auto& page = built[table->encoding];
  if (!page) page = std::make_unique<CodePage>(*table);
  return page.get();
}

void encode_with(const CodePage& code_page, std::string_view text, std::string& out) {
  for_each_code_point(text, out, [&](char32_t cp) {
    const std::uint16_t bytes = code_page.bytes_for(cp);
    bytes == 0 ? append_character_reference(out, cp) : append_bytes(out, bytes);
  });
}

void encode_gb18030(std::string_view text, std::string& out) {
  const CodePage& two_byte = *find_code_page("GBK");
  for_each_code_point(text, out, [&](char32_t cp) {
    if (cp == 0xE5E5) return append_character_reference(out, cp);
    // Handled before the lookup so that the euro sign gets its gb18030 pair whatever the GBK table
    // holds for it.
    if (cp == 0x20AC) return append_bytes(out, k_gb18030_euro_two_byte);
    const std::uint16_t bytes = two_byte.bytes_for(cp);
    // Only two-byte results are shared with GBK; anything else goes on to the four-byte form.
    if (bytes > 0xFF) return append_bytes(out, bytes);
    const std::uint32_t pointer = gb18030_four_byte_pointer(cp);
    pointer == k_no_pointer ? append_character_reference(out, cp) : append_gb18030_four_bytes(out, pointer);
  });
}

void encode_iso_2022_jp(std::string_view text, std::string& out) {
  const CodePage& euc_jp = *find_code_page("EUC-JP");
  // The state tracks which character set the last escape selected, and an escape is written only
  // on a change. For A, yen sign, B, backslash the output is 41, ESC ( J, 5C, 42, ESC ( B, 5C.
  auto state = Iso2022JpState::ascii;
  const auto switch_to = [&](Iso2022JpState next, std::string_view escape) {
    if (state != next) out += escape;
    state = next;
  };
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = next_code_point(text, at);
    if (cp == 0x0E || cp == 0x0F || cp == 0x1B) {
      // These three controls could switch the reader's character set, so they are replaced. The
      // reference is single-byte text and would be misread as pairs in the two-byte state.
      if (state == Iso2022JpState::jis0208) switch_to(Iso2022JpState::ascii, "\x1B(B");
      append_character_reference(out, 0xFFFD);
    } else if (state == Iso2022JpState::roman && (cp == 0xA5 || cp == 0x203E)) {
      out += cp == 0xA5 ? '\x5C' : '\x7E';
    } else if (cp < 0x80 && !(state == Iso2022JpState::roman && cp != 0x5C && cp != 0x7E)) {
      switch_to(Iso2022JpState::ascii, "\x1B(B");
      out += static_cast<char>(cp);
    } else if (cp < 0x80) {
      // Reached only in the roman state, for characters that it shares with ASCII, so no escape is
      // needed.
      out += static_cast<char>(cp);
    } else if (cp == 0xA5 || cp == 0x203E) {
      switch_to(Iso2022JpState::roman, "\x1B(J");
      out += cp == 0xA5 ? '\x5C' : '\x7E';
    } else {
      // The minus sign is looked up under its full-width hyphen-minus form.
      if (cp == 0x2212) cp = 0xFF0D;
      // The range holds 63 code points, one per array element: U+FF71 takes index 16, which is
      // U+30A2.
      if (cp >= 0xFF61 && cp <= 0xFF9F) cp = k_iso_2022_jp_katakana[cp - 0xFF61];
      const auto jis = jis0208_bytes(euc_jp, cp);
      if (!jis) {
        if (state == Iso2022JpState::jis0208) switch_to(Iso2022JpState::ascii, "\x1B(B");
        append_character_reference(out, cp);
        continue;
      }
      switch_to(Iso2022JpState::jis0208, "\x1B$B");
      append_bytes(out, *jis);
    }
  }
  // Ends in ASCII so that text appended afterwards is read correctly.
  switch_to(Iso2022JpState::ascii, "\x1B(B");
}

void encode_x_user_defined(std::string_view text, std::string& out) {
  for_each_code_point(text, out, [&](char32_t cp) {
    // Maps the 128 private-use code points onto the upper half of the byte range: U+F7A5 becomes
    // A5.
    if (cp >= 0xF780 && cp <= 0xF7FF)
      return append_bytes(out, static_cast<std::uint16_t>(cp - 0xF780 + 0x80));
    append_character_reference(out, cp);
  });
}

}  // namespace vorel::printers::encoding
