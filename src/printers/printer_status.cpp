/*
 * Finds out whether a printer can be used, either by opening a TCP connection or by reading its
 * spooler queue. Errors come back as an unreachable status with the message in `detail`, and
 * queued_jobs is set only after a queue was read.
 */
#include "printer_status.hpp"

#include <chrono>
#include <utility>

namespace vorel::printers {
namespace {

PrinterStatus unreachable(std::string detail) { return {.reachable = false, .detail = std::move(detail), .queued_jobs = {}}; }

}  // namespace

// Shorter than a print's limit: the page waits on the answer.
inline constexpr std::chrono::seconds k_status_connect_limit{2};

PrinterStatus network_printer_status(TcpConnection& connection, const std::string& ip, const std::string& port) {
  const std::string address_text = ip + ":" + port;
  const auto address = parse_socket_address(address_text);
  if (!address) return unreachable("Invalid address: " + address_text);
  if (auto error = connection.connect(*address, k_status_connect_limit)) {
    return unreachable("Connection failed: " + *error);
  }
  // Success shows that the port accepts connections, nothing about paper or errors.
  connection.close();
  return {.reachable = true, .detail = "Accepting connections on " + address_text, .queued_jobs = {}};
}

PrinterStatus queue_printer_status(QueueReader& reader, const std::string& name) {
  QueueState state;
  if (auto error = reader.read(name, state)) return unreachable(*error);
  std::string detail = state.reason;
  // Not accepting takes precedence over stopped. A stopped queue with reason "Paused" gives "Queue
  // is stopped: Paused"; a working queue shows its reason alone and stays reachable.
  if (!state.accepting) {
    detail = "Queue is not accepting jobs" + (detail.empty() ? "" : ": " + detail);
  } else if (state.stopped) {
    detail = "Queue is stopped" + (detail.empty() ? "" : ": " + detail);
  } else if (detail.empty()) {
    detail = "Ready";
  }
  return {.reachable = state.accepting && !state.stopped, .detail = detail, .queued_jobs = state.jobs};
}

}  // namespace vorel::printers
