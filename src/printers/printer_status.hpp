#pragma once

#include <optional>
#include <string>

#include "network_print.hpp"

namespace vorel::printers {

// A printer's state as the settings page shows it, found out without printing anything.
struct PrinterStatus {
  bool reachable = false;
  std::string detail;
  std::optional<int> queued_jobs;
};

// What the system spooler says about one of its queues.
struct QueueState {
  bool accepting = false;
  // Paused, offline, out of paper or in error: jobs wait instead of printing.
  bool stopped = false;
  int jobs = 0;
  std::string reason;
};

class QueueReader {
 public:
  virtual ~QueueReader() = default;
  // The queue's state, or the spooler's message when the queue cannot be read (unknown name…).
  virtual std::optional<std::string> read(const std::string& name, QueueState& state) = 0;
};

// Opens and closes a connection to the printer's raw port; nothing is sent.
PrinterStatus network_printer_status(TcpConnection& connection, const std::string& ip, const std::string& port);

PrinterStatus queue_printer_status(QueueReader& reader, const std::string& name);

}  // namespace vorel::printers
