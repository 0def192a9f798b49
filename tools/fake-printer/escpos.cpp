/*
 * Turns the raw bytes of a print job into paper lines, and paper lines into plain text. The
 * interpreter walks the job once: text bytes gather in a pending buffer, a command or newline
 * flushes them as a run in the style then in force, and runs collect in the current line until
 * something ends it. Bold, size and alignment carry over from line to line until a command changes
 * them. Decoding waits until the flush, so a multi-byte character is converted whole.
 */
#include "escpos.hpp"

#include <unicode/ucnv.h>

#include <stdexcept>

#include "encoding/labels.hpp"

namespace vorel::fake_printer {
namespace {

constexpr char k_esc = 0x1B;
constexpr char k_gs = 0x1D;

// ICU's converter for the code page; UTF-8 when ICU does not know the encoding.
std::string to_utf8(std::string_view bytes, std::string_view code_page) {
  const auto encoding = printers::encoding::encoding_for_label(code_page);
  const std::string name = encoding ? std::string(*encoding) : "UTF-8";
  UErrorCode status = U_ZERO_ERROR;
  std::string out(bytes.size() * 4 + 4, '\0');
  int32_t length = ucnv_convert("UTF-8", name.c_str(), out.data(), static_cast<int32_t>(out.size()),
                                bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  // A failed conversion hands the bytes back undecoded, so the text still appears on the paper
  // instead of being lost.
  if (U_FAILURE(status)) return std::string(bytes);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

class Interpreter {
 public:
  explicit Interpreter(std::string_view code_page) : code_page_(code_page) {}

  std::vector<PaperLine> run(std::string_view job) {
    // A command cut short by the end of the job can make step answer an index past the end; the
    // `<` test ends the loop then too.
    for (std::size_t i = 0; i < job.size();) i = step(job, i);
    flush_text();
    if (!line_.runs.empty()) end_line();
    // Moves the paper out, so an Interpreter serves for one job.
    return std::move(paper_);
  }

 private:
  // Handles the byte at `i` and answers where the next element starts.
  std::size_t step(std::string_view job, std::size_t i) {
    const char c = job[i];
    // An argument byte beyond the end of the job reads as 0, so a truncated ESC E turns bold off.
    const auto arg = [&](std::size_t k) {
      return i + k < job.size() ? static_cast<unsigned char>(job[i + k]) : 0;
    };
    if (c == '\n') {
      flush_text();
      end_line();
      return i + 1;
    }
    if (c == k_esc && i + 1 < job.size()) {
      // Pending text must become a run before the command changes the style; otherwise text
      // already read would take on the new style.
      flush_text();
      switch (job[i + 1]) {
        case '@':
          bold_ = false, double_ = false, align_ = Align::left;
          return i + 2;
        case 'a':
          // The remainder by 48 accepts the binary value and the ASCII digit alike: 1 and '1' (49)
          // both give 1, hence centre.
          align_ = arg(2) % 48 == 1 ? Align::centre : arg(2) % 48 == 2 ? Align::right : Align::left;
          return i + 3;
        case 'E':
          bold_ = (arg(2) & 1) != 0;
          return i + 3;
        case 'p':
          // The element is five bytes long: ESC, p, the pin selector and two timing bytes.
          // Selector 0 stands for pin 2, selector 1 for pin 5.
          drawer_pulse(arg(2) % 48 == 1 ? 5 : 2);
          return i + 5;
        default:
          return i + 3;
      }
    }
    if (c == k_gs && i + 1 < job.size()) {
      flush_text();
      if (job[i + 1] == '!') {
        double_ = arg(2) != 0;
        return i + 3;
      }
      if (job[i + 1] == 'V') {
        if (!line_.runs.empty()) end_line();
        paper_.push_back(PaperLine{.runs = {}, .align = Align::left, .cut = true});
        // Cut modes from 65 up carry one more byte, the feed distance, which has to be skipped or
        // it would print as text.
        return arg(2) >= 65 ? i + 4 : i + 3;
      }
      return i + 3;
    }
    pending_ += c;
    return i + 1;
  }

  void drawer_pulse(int pin) {
    if (!line_.runs.empty()) end_line();
    const std::string marker = "[ CASH DRAWER PULSE pin " + std::to_string(pin) + " ]";
    paper_.push_back(PaperLine{.runs = {Run{marker, true}}, .align = Align::centre, .drawer = true});
  }

  void flush_text() {
    if (pending_.empty()) return;
    // The line's alignment is fixed when its first run arrives, so a later ESC a on the same line
    // only affects the next one.
    if (line_.runs.empty()) line_.align = align_;
    line_.runs.push_back(Run{to_utf8(pending_, code_page_), bold_, double_});
    pending_.clear();
  }

  void end_line() {
    // A line without runs never had its alignment set in flush_text, so it takes the current one
    // here.
    if (line_.runs.empty()) line_.align = align_;
    paper_.push_back(std::move(line_));
    line_ = PaperLine{};
  }

  std::string code_page_;
  std::vector<PaperLine> paper_;
  PaperLine line_;
  std::string pending_;
  Align align_ = Align::left;
  bool bold_ = false;
  bool double_ = false;
};

std::size_t columns(const Run& run) {
  std::size_t count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives one per
  // code point: "宫保" is six bytes but counts 2.
  for (unsigned char c : run.text) count += (c & 0xC0) != 0x80;
  return run.double_size ? count * 2 : count;
}

}  // namespace

std::vector<PaperLine> interpret(std::string_view job, std::string_view code_page) {
  return Interpreter(code_page).run(job);
}

std::string render_text(const std::vector<PaperLine>& paper) {
  constexpr std::size_t k_width = 48;
  std::string out;
  for (const auto& line : paper) {
    if (line.cut) {
      out += "8<" + std::string(k_width - 2, '-') + "\n";
      continue;
    }
    std::string text;
    std::size_t width = 0;
    for (const auto& run : line.runs) {
      const std::string mark = std::string(run.bold ? "**" : "") + (run.double_size ? "##" : "");
      // The closing mark is the opening one reversed, so the pairs nest: bold and double text
      // reads **##text##**.
      const std::string close(mark.rbegin(), mark.rend());
      text += mark + run.text + close;
      width += columns(run);
    }
    // Blank lines get no indent, so a right-aligned one does not turn into 48 spaces.
    if (width == 0) {
      out += "\n";
      continue;
    }
    // Overlong lines get 0 here; the unsigned subtraction would otherwise wrap to a huge indent.
    const std::size_t free = width < k_width ? k_width - width : 0;
    // The style marks are not counted in the width. A centred double-size "KITCHEN" takes 14
    // columns, leaves 34 free and is indented by 17.
    const std::size_t indent = line.align == Align::centre ? free / 2 : line.align == Align::right ? free : 0;
    out += std::string(indent, ' ') + text + "\n";
  }
  return out;
}

}  // namespace vorel::fake_printer
