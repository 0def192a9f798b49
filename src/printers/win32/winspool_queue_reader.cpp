/*
 * Reads the state of a Windows print queue by name and turns it into the fields of QueueState. The
 * reader opens the queue, fetches its level 2 record in two calls, closes it and then decodes the
 * record from its own buffer. Failures come back as a message with the system's text and code, and
 * leave the state untouched.
 */
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform.hpp"
#include "win32/utf16.hpp"

namespace vorel::printers {
namespace {

// Must hold the same bits as k_flag_names: a bit found only here would stop the queue without a
// reason, and one found only there would give a reason for a queue not marked stopped.
constexpr DWORD k_stopped_flags = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                                  PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM |
                                  PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_DOOR_OPEN |
                                  PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_NO_TONER;

struct Flag {
  DWORD bit;
  const char* name;
};
constexpr Flag k_flag_names[] = {
    {PRINTER_STATUS_PAUSED, "paused"},         {PRINTER_STATUS_ERROR, "error"},
    {PRINTER_STATUS_OFFLINE, "offline"},       {PRINTER_STATUS_PAPER_OUT, "paper out"},
    {PRINTER_STATUS_PAPER_JAM, "paper jam"},   {PRINTER_STATUS_NOT_AVAILABLE, "not available"},
    {PRINTER_STATUS_DOOR_OPEN, "door open"},   {PRINTER_STATUS_USER_INTERVENTION, "needs attention"},
    {PRINTER_STATUS_NO_TONER, "no toner"},
};

std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the text, so it is released with LocalFree after being copied. Inserts
  // are ignored because no arguments are supplied for them. If no text is found, only the code is
  // reported.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message = length != 0 ? win32::to_utf8(std::wstring_view(text, length)) : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message + " (os error " + std::to_string(error) + ")";
}

// GetPrinterW level 2 on the queue: its status flags, offline attribute and job count.
class WinspoolQueueReader final : public QueueReader {
 public:
  std::optional<std::string> read(const std::string& name, QueueState& state) override {
    std::wstring wide = win32::to_utf16(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wide.data(), &printer, nullptr)) return "Printer '" + name + "': " + system_message(GetLastError());
    DWORD needed = 0;
    // Called without a buffer just to learn the size, which includes the strings the record points
    // to.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    const BOOL ok = needed != 0 && GetPrinterW(printer, 2, buffer.data(), needed, &needed);
    // Saved before ClosePrinter, which may change the last error. If the size stayed 0, the second
    // call is skipped and this is the error of the first.
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!ok) return "Printer '" + name + "': " + system_message(error);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // Depends on the offline attribute alone, so a paused queue can be accepting and stopped at
    // once.
    state.accepting = (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
    state.stopped = (info->Status & k_stopped_flags) != 0;
    state.jobs = static_cast<int>(info->cJobs);
    for (const auto& flag : k_flag_names) {
      // Names join in table order: paper out with door open gives "paper out, door open".
      if ((info->Status & flag.bit) != 0) state.reason += (state.reason.empty() ? "" : ", ") + std::string(flag.name);
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<QueueReader> make_queue_reader() { return std::make_unique<WinspoolQueueReader>(); }

}  // namespace vorel::printers
