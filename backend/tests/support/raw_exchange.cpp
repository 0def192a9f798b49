#include "support/raw_exchange.hpp"

#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vorel::test {

RawAnswer raw_exchange(unsigned short port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const timeval deadline{20, 0};  // a server that never answers fails the test instead of stalling it
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &deadline, sizeof deadline);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    close(fd);
    throw std::runtime_error("connect failed");
  }
  // The server may answer and stop reading before all is sent; the answer is what counts.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  RawAnswer answer;
  char chunk[4096];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) answer.closed = true;
    if (n <= 0) break;
    answer.text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  if (answer.text.rfind("HTTP/1.", 0) == 0 && answer.text.size() >= 12) answer.status = std::stoi(answer.text.substr(9, 3));
  return answer;
}

}  // namespace vorel::test
