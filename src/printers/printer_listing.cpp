/*
 * Builds the printer records sent to the page. The detailed query is tried first and its rows are
 * converted; if it fails, the enumeration supplies bare names and the other fields keep their
 * defaults. Separate helpers word the status number, recognise USB ports and write a record as
 * JSON.
 */
#include "printer_listing.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "unicode_space.hpp"

namespace vorel::printers {
namespace {

// `name` must hold a value, which list_system_printers checks before calling. A missing driver or
// port keeps the record's "Unknown".
SystemPrinter from_query(QueriedPrinter queried) {
  SystemPrinter printer;
  printer.name = std::move(*queried.name);
  if (queried.driver_name) printer.driver_name = std::move(*queried.driver_name);
  if (queried.port_name) printer.port_name = std::move(*queried.port_name);
  printer.is_default = queried.is_default.value_or(false);
  if (queried.printer_status) printer.status = printer_status_text(*queried.printer_status);
  // These three stay optional so that the page can tell "not reported" from false; a missing
  // is_default becomes plain false.
  printer.shared = queried.shared;
  printer.local = queried.local;
  printer.network = queried.network;
  return printer;
}

// A missing value becomes null, so the key is present either way.
template <typename T>
bridge::Json optional_json(const std::optional<T>& value) {
  return value ? bridge::Json(*value) : bridge::Json(nullptr);
}

}  // namespace

std::optional<std::string> printer_status_text(std::int64_t printer_status) {
  static constexpr std::array<std::string_view, 7> k_names = {
      "Other", "Unknown", "Idle", "Printing", "Warmup", "Stopped Printing", "Offline"};
  // The numbering starts at 1: 3 gives index 2, "Idle", while 0 and 8 give nullopt. The check must
  // precede the subtraction, since 0 would wrap to a huge index.
  if (printer_status < 1 || printer_status > static_cast<std::int64_t>(k_names.size())) return std::nullopt;
  return std::string(k_names[static_cast<std::size_t>(printer_status - 1)]);
}

Listing<SystemPrinter> list_system_printers(PrinterSource& source, std::string_view query_failure_prefix,
                                            std::ostream& errors) {
  Listing<SystemPrinter> result;
  auto queried = source.query_details();
  // A query that succeeds with no rows is a valid empty listing and does not start the fallback.
  if (!queried.error) {
    for (auto& printer : queried.items) {
      if (printer.name && !is_blank(*printer.name)) result.items.push_back(from_query(std::move(printer)));
    }
    return result;
  }
  // The error is logged but not stored in the result, because the fallback may still succeed.
  errors << query_failure_prefix << *queried.error << std::endl;
  auto names = source.enumerate_names();
  if (names.error) {
    errors << "Failed to get printers via WinAPI: " << *names.error << std::endl;
    result.error = std::move(names.error);
    return result;
  }
  std::transform(names.items.begin(), names.items.end(), std::back_inserter(result.items),
                 [](std::string& name) {
                   SystemPrinter printer;
                   printer.name = std::move(name);
                   return printer;
                 });
  return result;
}

// Looks for "USB" anywhere in the name, so "usb001" matches. Only ASCII letters are raised, which
// keeps the test independent of the locale.
bool is_usb_port(std::string_view port_name) {
  std::string upper(port_name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper.find("USB") != std::string::npos;
}

// printer_type is null for each printer, as the record has no such field.
bridge::Json to_json(const SystemPrinter& printer) {
  return {
      {"name", printer.name},
      {"driver_name", printer.driver_name},
      {"port_name", printer.port_name},
      {"printer_type", nullptr},
      {"is_default", printer.is_default},
      {"status", optional_json(printer.status)},
      {"shared", optional_json(printer.shared)},
      {"local", optional_json(printer.local)},
      {"network", optional_json(printer.network)},
  };
}

}  // namespace vorel::printers
