#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorel::fake_printer {

enum class Align { left, centre, right };

struct Run {
  std::string text;  // UTF-8
  bool bold = false;
  bool double_size = false;
};

// One printed line, or a cut of the paper. A cash drawer pulse appears as a marker line of its own, so
// the paper shows when the drawer was opened.
struct PaperLine {
  std::vector<Run> runs;
  Align align = Align::left;
  bool cut = false;
  bool drawer = false;
};

// Interprets a job the way a receipt printer would: ESC @, ESC a, ESC E, ESC p, GS ! and GS V take effect, other
// ESC/GS sequences are skipped, and text bytes are decoded from the printer's code page (an encoding label;
// unknown labels mean UTF-8). Text still pending at the end of the job forms a last line.
std::vector<PaperLine> interpret(std::string_view job, std::string_view code_page);

// The paper as text: 48 columns, alignment applied (double-size characters take two), **bold** and
// ##double## marked, cuts shown as a scissors line.
std::string render_text(const std::vector<PaperLine>& paper);

// The paper roll as a PNG picture; throws std::runtime_error when the file cannot be written.
void render_png(const std::vector<PaperLine>& paper, const std::string& path);

}  // namespace vorel::fake_printer
