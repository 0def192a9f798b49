#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <system_error>

#include "platform.hpp"

namespace vorel::printers {
namespace {

std::string describe(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

class WinsockConnection final : public TcpConnection {
 public:
  WinsockConnection() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockConnection() override {
    close();
    if (started_) WSACleanup();
  }

  std::optional<std::string> connect(const SocketAddress& address, std::chrono::milliseconds limit) override {
    sockaddr_storage storage{};
    const int length = fill(address, storage);
    socket_ = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return describe(WSAGetLastError());
    u_long non_blocking = 1;
    ioctlsocket(socket_, FIONBIO, &non_blocking);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&storage), length) == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return fail(error);
      if (auto message = wait_connected(limit)) return message;
    }
    u_long blocking = 0;
    ioctlsocket(socket_, FIONBIO, &blocking);
    return std::nullopt;
  }

  std::optional<std::string> send_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int sent = ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (sent == SOCKET_ERROR) return describe(WSAGetLastError());
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return std::nullopt;
  }

  void close() override {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }

 private:
  static int fill(const SocketAddress& address, sockaddr_storage& storage) {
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
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket_, &writable);
    FD_SET(socket_, &failed);
    timeval timeout{static_cast<long>(limit.count() / 1000), static_cast<long>(limit.count() % 1000 * 1000)};
    const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    if (ready == 0) {
      close();
      return "connection timed out";
    }
    if (ready == SOCKET_ERROR) return fail(WSAGetLastError());
    int error = 0;
    int size = sizeof error;
    getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    return error ? fail(error) : std::nullopt;
  }

  std::optional<std::string> fail(int error) {
    close();
    return describe(error);
  }

  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace

std::unique_ptr<TcpConnection> make_tcp_connection() { return std::make_unique<WinsockConnection>(); }

}  // namespace vorel::printers
