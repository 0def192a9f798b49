/*
 * Sends raw bytes to a Windows print queue through one printer handle that the steps share.
 * open_printer fills the handle, and document, page and write follow in that order, with the
 * ending calls in reverse. Each step that can fail answers 0 or a Windows error code.
 */
#include <windows.h>
#include <winspool.h>

#include "platform.hpp"
#include "win32/utf16.hpp"

namespace vorel::printers {
namespace {

// OpenPrinterW ... ClosePrinter; each failing step answers GetLastError() taken right after the call.
class WinspoolSession final : public SpoolerSession {
 public:
  std::uint32_t open_printer(const std::string& name) override {
    // OpenPrinterW takes a non-const pointer, so the name needs a writable, terminated copy.
    std::wstring wide = win32::to_utf16(name);
    return OpenPrinterW(wide.data(), &printer_, nullptr) ? 0 : GetLastError();
  }

  std::uint32_t start_document(std::string_view document_name) override {
    std::wstring name = win32::to_utf16(document_name);
    // The RAW data type makes the spooler pass the bytes on without rendering them.
    wchar_t raw[] = L"RAW";
    DOC_INFO_1W info{name.data(), nullptr, raw};
    // StartDocPrinterW returns a job number, where 0 means failure.
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info)) != 0 ? 0 : GetLastError();
  }

  std::uint32_t start_page() override { return StartPagePrinter(printer_) ? 0 : GetLastError(); }

  std::uint32_t write(std::string_view bytes) override {
    DWORD written = 0;
    const BOOL ok =
        WritePrinter(printer_, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    return ok ? 0 : GetLastError();
  }

  void end_page() override { EndPagePrinter(printer_); }
  void end_document() override { EndDocPrinter(printer_); }
  void close_printer() override { ClosePrinter(printer_); }

 private:
  // Released only by close_printer, so a successful open must be followed by that call.
  HANDLE printer_ = nullptr;
};

}  // namespace

std::unique_ptr<SpoolerSession> make_spooler_session() { return std::make_unique<WinspoolSession>(); }

}  // namespace vorel::printers
