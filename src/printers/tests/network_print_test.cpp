/*
 * Runs print_to_network over real loopback sockets and checks the received bytes, the returned
 * error and the log text. One helper collects whole jobs through a callback and lets the test wait
 * for them under a mutex. The other owns a socket that listens without accepting, for the cases
 * where no connection may be made, or where it is refused or left unanswered.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <vector>

#include "job_listener.hpp"
#include "platform.hpp"

namespace vorel::printers {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The fake printer's listener, with the jobs it has received.
class Printer {
 public:
  Printer() : listener_(0, [this](std::string job) { add(std::move(job)); }) {}

  std::string port() const { return std::to_string(listener_.port()); }

  std::vector<std::string> wait_for_jobs(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so a job that came in earlier is not missed.
    // After ten seconds the jobs so far are returned, which is why callers check the size.
    changed_.wait_for(lock, 10s, [&] { return jobs_.size() >= count; });
    return jobs_;
  }

 private:
  void add(std::string job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> jobs_;
  // Declared last, so it is built after the mutex, condition variable and vector that its callback
  // uses, and destroyed before them.
  fake_printer::JobListener listener_;
};

// A loopback socket that listens but never accepts, to see whether anyone tried to connect.
class SilentListener {
 public:
  explicit SilentListener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd_, backlog);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The bind above asked for port 0, so the kernel chose a free one and getsockname read it
    // back.
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    for (int fd : clients_) ::close(fd);
    ::close(fd_);
  }
  std::string port() const { return std::to_string(port_); }
  bool has_pending_connection() const {
    // A listening socket polls as readable once a connection waits to be accepted; the 200 ms give
    // a late one time to show up.
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 200) > 0;
  }
  // Fills the accept queue so that further connection attempts get no answer.
  void fill_backlog() {
    for (int i = 0; i < 8; ++i) {
      // Non-blocking, so connect returns at once even when the queue is full. The descriptors stay
      // open until the destructor, which keeps their places in the queue taken.
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port_);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      clients_.push_back(fd);
    }
    // The handshakes finish in the background; the queue has to be full before the timed attempt
    // starts.
    std::this_thread::sleep_for(200ms);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
};

std::optional<std::string> print(const NetworkJob& job, std::ostringstream& log) {
  return print_to_network(*make_tcp_connection(), job, log);
}

TEST(PrintToNetwork, DeliversTheExactEncodedBytes) {
  Printer printer;
  std::ostringstream log;
  // The s suffix keeps the zero bytes, where a plain literal would end at the first. The literal
  // is split because a hex escape takes in all hex digits that follow: the a after \x1B would
  // become part of the number.
  const std::string ticket =
      "\x1B@\x1B"
      "a\x01\x1D!\x11"
      "Table 7\n\x1D!\x00"
      "2 x 宫保鸡丁\n\n\n\n\x1DV\x00"s;
  ASSERT_EQ(print({"127.0.0.1", printer.port(), ticket, "GBK"}, log), std::nullopt);
  const auto jobs = printer.wait_for_jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0],
            "\x1B@\x1B"
            "a\x01\x1D!\x11"
            "Table 7\n\x1D!\x00"
            "2 x \xB9\xAC\xB1\xA3\xBC\xA6\xB6\xA1\n\n\n\n\x1DV\x00"s);
  // The count is of encoded bytes: the four Chinese characters take 8 in GBK instead of 12 in
  // UTF-8, so 38 and not 42.
  EXPECT_EQ(log.str(), "Attempting to print to 127.0.0.1:" + printer.port() +
                           " with encoding Some(\"GBK\")\nPrint successful (38 bytes sent)\n");
}

TEST(PrintToNetwork, EmptyContentConnectsSendsNothingAndSucceeds) {
  Printer printer;
  std::ostringstream log;
  EXPECT_EQ(print({"127.0.0.1", printer.port(), "", std::nullopt}, log), std::nullopt);
  // One empty job, as opposed to no job, shows that the connection was made.
  EXPECT_EQ(printer.wait_for_jobs(1), std::vector<std::string>{""});
  EXPECT_NE(log.str().find("with encoding None\n"), std::string::npos);
}

TEST(PrintToNetwork, RejectsAddressesWithoutConnecting) {
  SilentListener listener(4);
  // The port is one that really listens, so a parser that trimmed spaces or resolved names would
  // connect and be caught by the last check.
  for (const auto& [ip, port] :
       std::vector<std::pair<std::string, std::string>>{{"127.0.0.1", listener.port() + " "},
                                                        {"localhost", listener.port()},
                                                        {" 127.0.0.1", listener.port()}}) {
    std::ostringstream log;
    EXPECT_EQ(print({ip, port, "x", std::nullopt}, log), "Invalid address: " + ip + ":" + port);
  }
  EXPECT_FALSE(listener.has_pending_connection());
}

TEST(PrintToNetwork, ReportsARefusedConnection) {
  // The temporary listener closes its socket at the end of this statement, leaving a port number
  // on which nothing listens.
  std::string port;
  { port = SilentListener(1).port(); }
  std::ostringstream log;
  const auto error = print({"127.0.0.1", port, "x", std::nullopt}, log);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("Connection failed: ", 0), 0u) << *error;
  EXPECT_NE(error->find("refused"), std::string::npos) << *error;
}

TEST(PrintToNetwork, GivesUpAfterFiveSecondsWhenNoOneAnswers) {
  SilentListener listener(0);
  listener.fill_backlog();
  std::ostringstream log;
  const auto started = std::chrono::steady_clock::now();
  const auto error = print({"127.0.0.1", listener.port(), "x", std::nullopt}, log);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(error, "Connection failed: connection timed out");
  // The lower bound leaves 100 ms for timer rounding, the upper one two seconds for a busy
  // machine.
  EXPECT_GE(elapsed, 4900ms);
  EXPECT_LT(elapsed, 7s);
}

}  // namespace
}  // namespace vorel::printers
