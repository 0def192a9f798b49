#pragma once

#include <memory>

#include "network_print.hpp"
#include "printer_listing.hpp"
#include "printer_status.hpp"
#include "spooler_print.hpp"

namespace vorel::printers {

// The system's spooler, printer listing and sockets: CUPS and POSIX sockets on Linux, the Windows
// spooler, WMI and Winsock on Windows.
std::unique_ptr<SpoolerSession> make_spooler_session();
std::unique_ptr<PrinterSource> make_printer_source();
std::unique_ptr<TcpConnection> make_tcp_connection();
std::unique_ptr<QueueReader> make_queue_reader();

}  // namespace vorel::printers
