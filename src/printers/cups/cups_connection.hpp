#pragma once

#include <cups/cups.h>

#include <cstdint>
#include <memory>

namespace vorel::printers::cups {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// A connection of its own to the scheduler libcups is configured for (CUPS_SERVER, client.conf).
Http connect_to_scheduler();

// The status of libcups' last request, or `otherwise` when that request did not fail at the IPP level.
std::uint32_t last_error_or(ipp_status_t otherwise);

}  // namespace vorel::printers::cups
