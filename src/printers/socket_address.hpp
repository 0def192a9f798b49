#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorel::printers {

struct SocketAddress {
  bool is_ipv6 = false;
  std::array<std::uint8_t, 16> address{};  // IPv4 uses the first four bytes, in network order
  std::uint16_t port = 0;
};

// Accepts exactly "a.b.c.d:port" or "[ipv6]:port" with numeric addresses: no host names, no white space,
// no zone identifiers.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace vorel::printers
