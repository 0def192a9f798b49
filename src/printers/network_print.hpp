#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "socket_address.hpp"

namespace vorel::printers {

inline constexpr std::chrono::seconds k_connect_limit{5};

// A blocking TCP client; failures answer the system's description of the error.
class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  virtual std::optional<std::string> connect(const SocketAddress& address,
                                             std::chrono::milliseconds limit) = 0;
  virtual std::optional<std::string> send_all(std::string_view bytes) = 0;
  virtual void close() = 0;
};

struct NetworkJob {
  std::string ip;
  std::string port;
  std::string content;
  std::optional<std::string> encoding;
};

// Encodes the ticket and writes it to the printer's raw port; nothing is read back. Progress lines go to
// `log`. Answers nullopt on success, otherwise the message for the page.
std::optional<std::string> print_to_network(TcpConnection& connection, const NetworkJob& job,
                                            std::ostream& log);

}  // namespace vorel::printers
