/*
 * Reports whether a print queue is stopped, whether it accepts jobs, how many it holds and what is
 * wrong with it. Success returns nullopt; failure returns an error text and leaves the caller's
 * state untouched. Attributes absent from the answer are read as a queue that is running,
 * accepting and empty.
 */
#include <string>

#include "cups/cups_connection.hpp"
#include "platform.hpp"

namespace vorel::printers {
namespace {

// Reasons CUPS always reports that say nothing is wrong.
bool is_quiet_reason(const char* reason) {
  const std::string text = reason;
  // "toner-low-report" is dropped here, while "toner-low-warning" is kept.
  return text == "none" || text == "paused" || text.ends_with("-report");
}

// One Get-Printer-Attributes request for the queue's state; nothing is queued.
class CupsQueueReader final : public QueueReader {
 public:
  std::optional<std::string> read(const std::string& name, QueueState& state) override {
    const cups::Http http = cups::connect_to_scheduler();
    if (!http) return std::string("Print service unavailable: ") + cupsLastErrorString();
    char uri[HTTP_MAX_URI];
    // The name is percent-encoded into the path, so "My Printer" becomes "/printers/My%20Printer".
    // The URI only identifies the queue; the connection opened above decides which server is
    // asked.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    static const char* const k_attributes[] = {"printer-state", "printer-state-reasons",
                                               "printer-is-accepting-jobs", "queued-job-count"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                  k_attributes);
    // The request is freed by this call, even on failure.
    const cups::Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
      return "Printer '" + name + "': " + cupsLastErrorString();
    }
    ipp_attribute_t* printer_state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* jobs = ippFindAttribute(response.get(), "queued-job-count", IPP_TAG_INTEGER);
    state.stopped = printer_state != nullptr && ippGetInteger(printer_state, 0) == IPP_PSTATE_STOPPED;
    state.accepting = accepting == nullptr || ippGetBoolean(accepting, 0) != 0;
    state.jobs = jobs != nullptr ? ippGetInteger(jobs, 0) : 0;
    if (ipp_attribute_t* reasons = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < ippGetCount(reasons); ++i) {
        const char* reason = ippGetString(reasons, i, nullptr);
        if (reason == nullptr || is_quiet_reason(reason)) continue;
        // Appends to whatever the field already holds, unlike the assignments above, so callers
        // need to pass a fresh state. Two reasons read as "media-empty-error, door-open-warning".
        state.reason += (state.reason.empty() ? "" : ", ") + std::string(reason);
      }
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<QueueReader> make_queue_reader() { return std::make_unique<CupsQueueReader>(); }

}  // namespace vorel::printers
