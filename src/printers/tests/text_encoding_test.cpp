/*
 * Checks encode_text byte for byte against expected output. A table of named cases runs through
 * one parametrised test and covers label matching, fallback to UTF-8, single-byte and multi-byte
 * encodings, and characters an encoding lacks. A separate test sends printer commands through a
 * list of encodings and expects them back unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text_encoding.hpp"

namespace vorel::printers {
namespace {

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error.
// Appending them singly also keeps a 0x00 byte, where a C string would end.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::optional<std::string> label;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failure output
// instead of dumping the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EncodeText : public testing::TestWithParam<Case> {};

TEST_P(EncodeText, GivesTheStandardsBytes) {
  const Case& c = GetParam();
  // The optional string converts to an optional string_view, and nullopt stays an absent label.
  EXPECT_EQ(encode_text(c.text, c.label), c.expected);
}

// Case names become part of the test names, as in Cases/EncodeText.GivesTheStandardsBytes/big5, so
// they must be unique and hold only letters, digits and underscores. The ill-formed literal is
// split after \xFF because the hex escape would otherwise swallow the "b". Numeric references are
// decimal: U+4E2D gives 20013.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeText,
    testing::Values(Case{"cafe_windows_1252", "Café €5", "windows-1252",
                         bytes({0x43, 0x61, 0x66, 0xE9, 0x20, 0x80, 0x35})},
                    Case{"chinese_as_reference_in_1252", "中", "windows-1252", "&#20013;"},
                    Case{"gbk_two_bytes_per_han", "宫保鸡丁", "GBK",
                         bytes({0xB9, 0xAC, 0xB1, 0xA3, 0xBC, 0xA6, 0xB6, 0xA1})},
                    Case{"gbk_euro_is_one_byte", "€", "GBK", bytes({0x80})},
                    Case{"gb18030_euro_and_astral", "€😀", "gb18030",
                         bytes({0xA2, 0xE3, 0x94, 0x39, 0xFC, 0x36})},
                    Case{"label_case_and_ascii_space", "é", " \tWINDOWS-1252\n", bytes({0xE9})},
                    Case{"us_ascii_is_1252", "é", "US-ASCII", bytes({0xE9})},
                    Case{"iso_8859_9_is_1254", "ğ", "ISO-8859-9", bytes({0xF0})},
                    Case{"unknown_label_is_utf8", "é", "klingon", "\xC3\xA9"},
                    Case{"absent_label_is_utf8", "é中", std::nullopt, "é中"},
                    Case{"utf16_label_writes_utf8", "é", "UTF-16LE", "\xC3\xA9"},
                    Case{"replacement_label_writes_utf8", "é", "iso-2022-kr", "\xC3\xA9"},
                    Case{"non_ascii_space_is_not_trimmed", "é", "\xC2\xA0windows-1252", "\xC3\xA9"},
                    Case{"big5", "中文", "Big5", bytes({0xA4, 0xA4, 0xA4, 0xE5})},
                    Case{"euc_kr", "한", "EUC-KR", bytes({0xC7, 0xD1})},
                    Case{"shift_jis_with_yen", "日¥", "Shift_JIS", bytes({0x93, 0xFA, 0x5C})},
                    Case{"iso_2022_jp_switches_and_returns", "a日b", "iso-2022-jp",
                         "a\x1B$B" + bytes({0x46, 0x7C}) + "\x1B(Bb"},
                    Case{"windows_874_thai", "ก", "windows-874", bytes({0xA1})},
                    Case{"hebrew_1255", "א", "windows-1255", bytes({0xE0})},
                    Case{"iso_8859_7_greek", "Ω", "ISO-8859-7", bytes({0xD9})},
                    Case{"astral_in_single_byte", "😀", "ISO-8859-2", "&#128512;"},
                    Case{"ill_formed_input_becomes_fffd",
                         std::string("a\xFF"
                                     "b"),
                         "windows-1252", "a&#65533;b"},
                    Case{"x_user_defined", "\xEF\x9E\x80", "x-user-defined", bytes({0x80})}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// What the settings page offers; ESC/POS sequences must reach the printer unchanged in each.
TEST(EncodeText, ControlSequencesPassThroughEveryOfferedEncoding) {
  // Built from bytes because the commands contain 0x00. The text tail has only ASCII characters,
  // so every label in the list must give back the same string, length included.
  const std::string commands = bytes({0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11, 0x1D,
                                      0x21, 0x00, 0x1B, 0x61, 0x02, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x00}) +
                               std::string(48, '-') + "Table 7 x2 $12.50\n";
  for (const char* label :
       {"windows-1252", "US-ASCII", "UTF-8", "GBK", "Big5", "EUC-KR", "Shift_JIS", "windows-874",
        "windows-1258", "windows-1256", "windows-1255", "ISO-8859-2", "ISO-8859-7", "ISO-8859-9"}) {
    EXPECT_EQ(encode_text(commands, label), commands) << label;
  }
}

}  // namespace
}  // namespace vorel::printers
