/*
 * Implements the TCP client on POSIX sockets. The socket connects in non-blocking mode so that the
 * wait can be limited, then returns to blocking mode for sending. The methods share one
 * descriptor: connect opens it, send_all needs it open and close releases it, as does the
 * destructor.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform.hpp"
#include "socket_endpoint.hpp"

namespace vorel::printers {
namespace {

class PosixTcpConnection final : public TcpConnection {
 public:
  ~PosixTcpConnection() override { close(); }

  std::optional<std::string> connect(const SocketAddress& address, std::chrono::milliseconds limit) override {
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(address, storage));
    fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return describe_os_error(errno);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
      // EINPROGRESS only means that the handshake is still running; any other error is final.
      if (errno != EINPROGRESS) return fail(errno);
      if (auto error = wait_connected(limit)) return error;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return std::nullopt;
  }

  std::optional<std::string> send_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a peer's hang-up into an EPIPE error; without it SIGPIPE would by
      // default end the process. A send may take only part of the bytes, so the loop goes on with
      // the rest.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0) return describe_os_error(errno);
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return std::nullopt;
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    // -1 marks the descriptor as released, so the destructor can call this again without closing a
    // reused number.
    fd_ = -1;
  }

 private:
  std::optional<std::string> wait_connected(std::chrono::milliseconds limit) {
    pollfd entry{fd_, POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      close();
      return "connection timed out";
    }
    int error = ready < 0 ? errno : 0;
    socklen_t size = sizeof error;
    // poll reports a refused connection as ready too; SO_ERROR tells success, 0, from failure.
    if (ready > 0) ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    return error ? fail(error) : std::nullopt;
  }

  std::optional<std::string> fail(int error) {
    close();
    return describe_os_error(error);
  }

  int fd_ = -1;
};

}  // namespace

std::unique_ptr<TcpConnection> make_tcp_connection() { return std::make_unique<PosixTcpConnection>(); }

}  // namespace vorel::printers
