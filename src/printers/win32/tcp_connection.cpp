/*
 * Opens a TCP connection with a time limit on Winsock and sends bytes over it. connect must
 * succeed before send_all is called, and both answer nullopt for success or a message for failure.
 * A failure while connecting closes the socket, whereas a failed send leaves it open until close
 * or the destructor.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <system_error>

#include "platform.hpp"
#include "socket_endpoint.hpp"

namespace vorel::printers {
namespace {

class WinsockConnection final : public TcpConnection {
 public:
  WinsockConnection() {
    WSADATA data;
    // Winsock counts startups per process, so each object pairs its own successful startup with
    // one WSACleanup.
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockConnection() override {
    // The socket has to be closed while Winsock is still up, hence before WSACleanup.
    close();
    if (started_) WSACleanup();
  }

  std::optional<std::string> connect(const SocketAddress& address, std::chrono::milliseconds limit) override {
    sockaddr_storage storage{};
    const int length = to_sockaddr(address, storage);
    socket_ = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return describe_os_error(WSAGetLastError());
    // A blocking connect would wait for the system's own timeout. In non-blocking mode it returns
    // WSAEWOULDBLOCK at once and wait_connected applies the limit.
    u_long non_blocking = 1;
    ioctlsocket(socket_, FIONBIO, &non_blocking);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&storage), length) == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return fail(error);
      if (auto message = wait_connected(limit)) return message;
    }
    // Back to blocking, so that send waits for buffer space instead of failing with
    // WSAEWOULDBLOCK.
    u_long blocking = 0;
    ioctlsocket(socket_, FIONBIO, &blocking);
    return std::nullopt;
  }

  std::optional<std::string> send_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int sent = ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (sent == SOCKET_ERROR) return describe_os_error(WSAGetLastError());
      // send may take only part of the data: if 4 of 10 bytes go, the loop continues with the
      // other 6.
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return std::nullopt;
  }

  void close() override {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }

 private:
  std::optional<std::string> wait_connected(std::chrono::milliseconds limit) {
    fd_set writable;
    // Winsock reports a failed connect in the exception set, not the writable one, so both are
    // watched.
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket_, &writable);
    FD_SET(socket_, &failed);
    // Seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval timeout{static_cast<long>(limit.count() / 1000), static_cast<long>(limit.count() % 1000 * 1000)};
    const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    if (ready == 0) {
      close();
      return "connection timed out";
    }
    if (ready == SOCKET_ERROR) return fail(WSAGetLastError());
    // select only says that the attempt ended; SO_ERROR tells how, with 0 for connected.
    int error = 0;
    int size = sizeof error;
    getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    return error ? fail(error) : std::nullopt;
  }

  // The caller reads the error code first, so closing the socket here cannot overwrite it.
  std::optional<std::string> fail(int error) {
    close();
    return describe_os_error(error);
  }

  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace

std::unique_ptr<TcpConnection> make_tcp_connection() { return std::make_unique<WinsockConnection>(); }

}  // namespace vorel::printers
