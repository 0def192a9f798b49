#pragma once
// What the POSIX and Winsock connections share: the OS socket address of a parsed printer address, and
// the wording of an OS error.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>
#include <string>
#include <system_error>

#include "socket_address.hpp"

namespace vorel::printers {

// Fills `storage` and answers the length the OS expects for it.
inline int to_sockaddr(const SocketAddress& address, sockaddr_storage& storage) {
  if (address.is_ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(address.port);
    std::memcpy(&v6.sin6_addr, address.address.data(), 16);
    return sizeof v6;
  }
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  v4.sin_family = AF_INET;
  v4.sin_port = htons(address.port);
  std::memcpy(&v4.sin_addr, address.address.data(), 4);
  return sizeof v4;
}

inline std::string describe_os_error(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace vorel::printers
