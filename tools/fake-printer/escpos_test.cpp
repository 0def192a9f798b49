/*
 * Feeds hand-written printer jobs through the interpreter and checks the resulting lines, their
 * text form and the PNG picture. One sample ticket serves three of the tests, so changing its
 * bytes shifts the line indexes, indents and counts they expect.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "escpos.hpp"

namespace vorel::fake_printer {
namespace {

using namespace std::string_literals;

// The literals are split because a hex escape swallows every hex digit after it: "\x1Ba" would be
// read as one number. The s suffix keeps the embedded zero bytes, at which a plain C string would
// end.
const std::string k_ticket =
    "\x1B@\x1B"
    "a\x01\x1D!\x11"
    "KITCHEN\n\x1D!\x00\x1B"
    "E\x01"
    "Table 7\x1B"
    "E\x00\n"
    "\x1B"
    "a\x00"
    "2 x \xB9\xAC\xB1\xA3\n\x1B"
    "a\x02"
    "12.50\n\n\n\n\x1DV\x00"s;

TEST(Escpos, InterpretsAlignmentStylesAndCuts) {
  const auto paper = interpret(k_ticket, "GBK");
  // Four lines with text, three blank ones from the extra newlines, and the cut.
  ASSERT_EQ(paper.size(), 8u);
  EXPECT_EQ(paper[0].align, Align::centre);
  EXPECT_TRUE(paper[0].runs.at(0).double_size);
  EXPECT_TRUE(paper[1].runs.at(0).bold);
  EXPECT_FALSE(paper[1].runs.at(0).double_size);
  EXPECT_EQ(paper[2].runs.at(0).text, "2 x 宫保");
  EXPECT_EQ(paper[3].align, Align::right);
  EXPECT_TRUE(paper[7].cut);
}

TEST(Escpos, RendersReadableText) {
  // The indents follow from 48 columns: (48 - 14) / 2 = 17, (48 - 7) / 2 = 20 with the half
  // dropped, and 48 - 5 = 43.
  EXPECT_EQ(render_text(interpret(k_ticket, "GBK")),
            std::string(17, ' ') + "##KITCHEN##\n" + std::string(20, ' ') + "**Table 7**\n" + "2 x 宫保\n" +
                std::string(43, ' ') + "12.50\n\n\n\n8<" + std::string(46, '-') + "\n");
}

TEST(Escpos, MarksEachCashDrawerPulseOnItsPin) {
  // ESC p m t1 t2: its two timing bytes are never printed as text.
  const auto paper = interpret("Cash\x1Bp\x00\x19\x78\x1Bp\x01\x19\x78" "done\n"s, "UTF-8");
  // The first pulse closes the unfinished "Cash" line, so the paper holds Cash, two markers and
  // done.
  ASSERT_EQ(paper.size(), 4u);
  EXPECT_TRUE(paper[1].drawer);
  EXPECT_TRUE(paper[2].drawer);
  EXPECT_FALSE(paper[3].drawer);
  EXPECT_EQ(render_text(paper), "Cash\n" + std::string(10, ' ') + "**[ CASH DRAWER PULSE pin 2 ]**\n" +
                                    std::string(10, ' ') + "**[ CASH DRAWER PULSE pin 5 ]**\ndone\n");
}

TEST(Escpos, DrawsThePaperRollAsPng) {
  // The process id in the name keeps test processes running at the same time off each other's
  // file.
  const auto path =
      std::filesystem::temp_directory_path() / ("vorel-paper-" + std::to_string(::getpid()) + ".png");
  render_png(interpret(k_ticket, "GBK"), path.string());
  std::ifstream in(path, std::ios::binary);
  std::string header(8, '\0');
  in.read(header.data(), 8);
  EXPECT_EQ(header, "\x89PNG\r\n\x1A\n");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vorel::fake_printer
