#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_registry.hpp"

namespace vorel::printers {

// One printer as the system's management query reports it; any property may be missing.
struct QueriedPrinter {
  std::optional<std::string> name{};
  std::optional<std::string> driver_name{};
  std::optional<std::string> port_name{};
  std::optional<bool> is_default{};
  std::optional<std::int64_t> printer_status{};  // Win32_Printer.PrinterStatus numbering
  std::optional<bool> shared{};
  std::optional<bool> local{};
  std::optional<bool> network{};
};

// The record the page receives for each printer.
struct SystemPrinter {
  std::string name;
  std::string driver_name = "Unknown";
  std::string port_name = "Unknown";
  bool is_default = false;
  std::optional<std::string> status;
  std::optional<bool> shared;
  std::optional<bool> local;
  std::optional<bool> network;
};

template <typename T>
struct Listing {
  std::vector<T> items;
  std::optional<std::string> error;  // set when the listing failed
};

// The system's two ways of listing printers: the detailed management query and the spooler's plain
// enumeration of names, which serves when the first fails.
class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  virtual Listing<QueriedPrinter> query_details() = 0;
  virtual Listing<std::string> enumerate_names() = 0;
};

// "Idle", "Printing", ... for a PrinterStatus value; nullopt for values outside the table.
std::optional<std::string> printer_status_text(std::int64_t printer_status);

// The detailed listing, falling back to the enumeration of names. Each failure is written to `errors`,
// the management query's after `query_failure_prefix`.
Listing<SystemPrinter> list_system_printers(PrinterSource& source, std::string_view query_failure_prefix,
                                            std::ostream& errors);

// Whether the port is a USB port, ignoring case.
bool is_usb_port(std::string_view port_name);

// Members in the order the page documents them (kept when the bridge uses an order-preserving JSON type).
bridge::Json to_json(const SystemPrinter& printer);

}  // namespace vorel::printers
