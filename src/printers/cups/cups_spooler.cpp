#include <string>

#include "cups/cups_connection.hpp"
#include "platform.hpp"

namespace vorel::printers {
namespace {

// A raw job on a CUPS queue. CUPS has no pages: the job's one document stands for the page, and it is
// only accepted once the scheduler answers the finished document, so that answer decides the write.
class CupsSpoolerSession final : public SpoolerSession {
 public:
  std::uint32_t open_printer(const std::string& name) override {
    http_ = cups::connect_to_scheduler();
    if (!http_) return cups::last_error_or(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    name_ = name;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const cups::Ipp response(cupsDoRequest(http_.get(), request, "/"));
    const ipp_status_t status = cupsLastError();
    return status > IPP_STATUS_OK_EVENTS_COMPLETE ? status : 0;
  }

  std::uint32_t start_document(std::string_view document_name) override {
    job_id_ = cupsCreateJob(http_.get(), name_.c_str(), std::string(document_name).c_str(), 0, nullptr);
    document_name_ = document_name;
    return job_id_ == 0 ? cups::last_error_or(IPP_STATUS_ERROR_INTERNAL) : 0;
  }

  std::uint32_t start_page() override {
    const http_status_t status =
        cupsStartDocument(http_.get(), name_.c_str(), job_id_, document_name_.c_str(), CUPS_FORMAT_RAW, 1);
    return status == HTTP_STATUS_CONTINUE ? 0 : cups::last_error_or(IPP_STATUS_ERROR_INTERNAL);
  }

  std::uint32_t write(std::string_view bytes) override {
    if (!bytes.empty() &&
        cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      return cups::last_error_or(IPP_STATUS_ERROR_INTERNAL);
    }
    const ipp_status_t status = cupsFinishDocument(http_.get(), name_.c_str());
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return status;
    finished_ = true;
    return 0;
  }

  void end_page() override {}

  // A job whose document never completed would wait in the queue for ever.
  void end_document() override {
    if (job_id_ != 0 && !finished_)
      cupsCancelJob2(cups::connect_to_scheduler().get(), name_.c_str(), job_id_, 0);
  }

  void close_printer() override { http_.reset(); }

 private:
  cups::Http http_;
  std::string name_;
  std::string document_name_;
  int job_id_ = 0;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<SpoolerSession> make_spooler_session() { return std::make_unique<CupsSpoolerSession>(); }

}  // namespace vorel::printers
