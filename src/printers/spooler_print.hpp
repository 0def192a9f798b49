#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::printers {

inline constexpr std::string_view k_raw_document_name = "Dantro ESC/POS Print";

// The calls of one raw job on the system's print spooler. The steps that can fail answer 0 on success or
// the spooler's own error code.
class SpoolerSession {
 public:
  virtual ~SpoolerSession() = default;
  virtual std::uint32_t open_printer(const std::string& name) = 0;
  virtual std::uint32_t start_document(std::string_view document_name) = 0;
  virtual std::uint32_t start_page() = 0;
  virtual std::uint32_t write(std::string_view bytes) = 0;
  virtual void end_page() = 0;
  virtual void end_document() = 0;
  virtual void close_printer() = 0;
};

// Sends already encoded bytes as one raw job; nullopt on success, otherwise the message for the page.
// Whatever fails, a started job is ended and the printer closed before returning.
std::optional<std::string> print_raw(SpoolerSession& spooler, const std::string& printer_name,
                                     std::string_view bytes);

}  // namespace vorel::printers
