/*
 * Lists the CUPS scheduler's printers, with details or by name alone. Both queries go through one
 * request helper, which reports failure as an error text and a null response, while an empty list
 * is a response without attributes. The detailed query then asks for the default printer over a
 * second connection and matches it by name. Attributes arrive as one flat sequence, which is cut
 * into printers by group tag.
 */
#include <array>
#include <string>

#include "cups/cups_connection.hpp"
#include "platform.hpp"

namespace vorel::printers {
namespace {

constexpr std::array<std::string_view, 9> k_network_schemes = {"socket", "ipp", "ipps",  "http", "https",
                                                               "lpd",    "smb", "dnssd", "ipp14"};

std::optional<std::string> string_attribute(ipp_attribute_t* attribute) {
  // A missing attribute and one without a string value both give nullopt; only the first value is
  // read.
  if (attribute == nullptr) return std::nullopt;
  const char* value = ippGetString(attribute, 0, nullptr);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// CUPS printer states to the PrinterStatus numbering the records use: idle 3, processing 4, stopped 6.
std::optional<std::int64_t> printer_status(ipp_attribute_t* state) {
  if (state == nullptr) return std::nullopt;
  switch (ippGetInteger(state, 0)) {
    case IPP_PSTATE_IDLE:
      return 3;
    case IPP_PSTATE_PROCESSING:
      return 4;
    case IPP_PSTATE_STOPPED:
      return 6;
    default:
      return std::nullopt;
  }
}

void set_location(QueriedPrinter& printer, const std::optional<std::string>& device_uri) {
  // Without a device URI neither flag is touched, so both keep their initial values.
  if (!device_uri) return;
  const auto colon = device_uri->find(':');
  const std::string_view scheme = std::string_view(*device_uri).substr(0, colon);
  const bool network =
      colon != std::string::npos &&
      std::find(k_network_schemes.begin(), k_network_schemes.end(), scheme) != k_network_schemes.end();
  printer.network = network;
  printer.local = !network;
}

class CupsPrinterSource final : public PrinterSource {
 public:
  Listing<QueriedPrinter> query_details() override {
    Listing<QueriedPrinter> result;
    static constexpr const char* k_attributes[] = {"printer-name", "printer-make-and-model", "device-uri",
                                                   "printer-state", "printer-is-shared"};
    const auto response = get_printers(k_attributes, std::size(k_attributes), result.error);
    if (!response) return result;
    // Nullopt when there is no default or the query fails; the listing still succeeds, with no
    // printer marked as default.
    const auto default_name = default_printer();
    // The inner loop stops on the first attribute outside the printer group, such as the separator
    // between two printers, and this loop's step moves past it. Operation attributes, printer A, a
    // separator and printer B therefore give two items.
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a != nullptr;
         a = ippNextAttribute(response.get())) {
      while (a != nullptr && ippGetGroupTag(a) != IPP_TAG_PRINTER) a = ippNextAttribute(response.get());
      if (a == nullptr) break;
      QueriedPrinter printer;
      std::optional<std::string> device_uri;
      for (; a != nullptr && ippGetGroupTag(a) == IPP_TAG_PRINTER; a = ippNextAttribute(response.get())) {
        // ippGetName may return null, from which a string_view must not be built.
        const std::string_view name = ippGetName(a) ? ippGetName(a) : "";
        if (name == "printer-name") printer.name = string_attribute(a);
        if (name == "printer-make-and-model") printer.driver_name = string_attribute(a);
        if (name == "device-uri") device_uri = string_attribute(a);
        if (name == "printer-state") printer.printer_status = printer_status(a);
        if (name == "printer-is-shared") printer.shared = ippGetBoolean(a, 0) != 0;
      }
      printer.port_name = device_uri;
      // Two empty optionals compare equal, so without the first test a nameless printer would
      // become the default whenever no default is known.
      printer.is_default = printer.name && printer.name == default_name;
      set_location(printer, device_uri);
      result.items.push_back(std::move(printer));
      if (a == nullptr) break;
    }
    return result;
  }

  Listing<std::string> enumerate_names() override {
    Listing<std::string> result;
    static constexpr const char* k_attributes[] = {"printer-name"};
    const auto response = get_printers(k_attributes, 1, result.error);
    if (!response) return result;
    for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a != nullptr;
         a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
      if (auto name = string_attribute(a)) result.items.push_back(std::move(*name));
    }
    return result;
  }

 private:
  static cups::Ipp get_printers(const char* const* attributes, std::size_t count,
                                std::optional<std::string>& error) {
    const cups::Http http = cups::connect_to_scheduler();
    if (!http) {
      error = std::string("cannot reach the CUPS scheduler at ") + cupsServer();
      return nullptr;
    }
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(count), nullptr, attributes);
    // cupsDoRequest frees the request whether or not it succeeds, which is why the request has no
    // owner here.
    cups::Ipp response(cupsDoRequest(http.get(), request, "/"));
    // No queues at all is not a failure: the scheduler answers not-found for an empty list.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return cups::Ipp(ippNew());
    // Every status up to this constant is a success, so only values above it count as failures.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
      error = std::string("CUPS-Get-Printers failed: ") + cupsLastErrorString();
      return nullptr;
    }
    return response;
  }

  static std::optional<std::string> default_printer() {
    const cups::Http http = cups::connect_to_scheduler();
    if (!http) return std::nullopt;
    const cups::Ipp response(cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (!response) return std::nullopt;
    return string_attribute(ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME));
  }
};

}  // namespace

std::unique_ptr<PrinterSource> make_printer_source() { return std::make_unique<CupsPrinterSource>(); }

}  // namespace vorel::printers
