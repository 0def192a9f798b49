/*
 * Connects to the scheduler in blocking mode with a 30 second limit, and replaces a libcups status
 * below the redirection range with the caller's fallback.
 */
#include "cups/cups_connection.hpp"

namespace vorel::printers::cups {

Http connect_to_scheduler() {
  constexpr int k_connect_ms = 30000;
  return Http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, k_connect_ms, nullptr));
}

std::uint32_t last_error_or(ipp_status_t otherwise) {
  const ipp_status_t status = cupsLastError();
  return static_cast<std::uint32_t>(status >= IPP_STATUS_REDIRECTION_OTHER_SITE ? status : otherwise);
}

}  // namespace vorel::printers::cups
