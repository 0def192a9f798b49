/*
 * Takes one raw job through a spooler session as nested steps: printer, document, page, write. A
 * failing step closes just what was opened before it, innermost first, and the spooler's code goes
 * into the returned message.
 */
#include "spooler_print.hpp"

#include <cstdio>

#include "unicode_space.hpp"

namespace vorel::printers {
namespace {

// Uppercase hex without padding: 1030 gives " (Error code: 0x406)".
std::string error_code(std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
  return std::string(" (Error code: 0x") + hex + ")";
}

}  // namespace

std::optional<std::string> print_raw(SpoolerSession& spooler, const std::string& printer_name,
                                     std::string_view bytes) {
  if (is_blank(printer_name)) return "Printer name is required";
  if (const auto code = spooler.open_printer(printer_name)) {
    return "Failed to open printer '" + printer_name + "'" + error_code(code);
  }
  if (const auto code = spooler.start_document(k_raw_document_name)) {
    spooler.close_printer();
    return "Failed to start print job" + error_code(code);
  }
  if (const auto code = spooler.start_page()) {
    spooler.end_document();
    spooler.close_printer();
    return "Failed to start print page" + error_code(code);
  }
  // The result is held back until page, document and printer are closed, so a failed write gets
  // the same teardown as a good one.
  const auto code = spooler.write(bytes);
  spooler.end_page();
  spooler.end_document();
  spooler.close_printer();
  if (code) return "Failed to write to printer" + error_code(code);
  return std::nullopt;
}

}  // namespace vorel::printers
