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

namespace vorel::printers {
namespace {

std::string describe(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

class PosixTcpConnection final : public TcpConnection {
 public:
  ~PosixTcpConnection() override { close(); }

  std::optional<std::string> connect(const SocketAddress& address, std::chrono::milliseconds limit) override {
    sockaddr_storage storage{};
    socklen_t length = fill(address, storage);
    fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return describe(errno);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
      if (errno != EINPROGRESS) return fail(errno);
      if (auto error = wait_connected(limit)) return error;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return std::nullopt;
  }

  std::optional<std::string> send_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0) return describe(errno);
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return std::nullopt;
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static socklen_t fill(const SocketAddress& address, sockaddr_storage& storage) {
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
    if (ready > 0) ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    return error ? fail(error) : std::nullopt;
  }

  std::optional<std::string> fail(int error) {
    close();
    return describe(error);
  }

  int fd_ = -1;
};

}  // namespace

std::unique_ptr<TcpConnection> make_tcp_connection() { return std::make_unique<PosixTcpConnection>(); }

}  // namespace vorel::printers
