/*
 * Accepts connections on a loopback socket and passes the bytes of each to a callback, all on one
 * background thread. The constructor has the socket, the pipe and the port ready before it starts
 * that thread. Both waits, for a connection and for data, also watch the pipe, which is how the
 * destructor interrupts them.
 */
#include "job_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vorel::fake_printer {
namespace {

// The limit restarts with every chunk received, so it bounds the silence and not the length of the
// whole job.
constexpr int k_idle_limit_ms = 30000;

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::system_category(), what);
}

}  // namespace

JobListener::JobListener(std::uint16_t port, std::function<void(std::string)> on_job)
    : on_job_(std::move(on_job)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw_errno("socket");
  const int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    // close may overwrite errno, so the cause is saved first.
    const int error = errno;
    ::close(listen_fd_);
    throw std::system_error(error, std::system_category(), "listen on 127.0.0.1:" + std::to_string(port));
  }
  // getsockname has filled in the port actually bound, which matters when port 0 was asked for.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// No byte is written to the pipe: closing its write end makes the read end report a hang-up, which
// wakes either poll. The thread must be joined before the descriptors it uses are closed.
JobListener::~JobListener() {
  ::close(wake_pipe_[1]);
  thread_.join();
  ::close(wake_pipe_[0]);
  ::close(listen_fd_);
}

void JobListener::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Tests for any event, because a closed pipe reports POLLHUP and not necessarily POLLIN.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string job = receive(connection);
    ::close(connection);
    // Runs on the listener thread, so the next connection waits in the backlog until the callback
    // returns. An exception leaving the callback would terminate the process.
    on_job_(std::move(job));
  }
}

std::string JobListener::receive(int connection) const {
  std::string job;
  char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, k_idle_limit_ms);
    if (ready < 0 && errno == EINTR) continue;
    // On a timeout, a poll error or shutdown, the bytes received so far still count as the job.
    if (ready <= 0 || fds[1].revents != 0) return job;
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return job;
    job.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace vorel::fake_printer
