#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace vorel::fake_printer {

// A raw-port printer on 127.0.0.1: every connection is one job, whose exact bytes are handed to `on_job`
// once the sender closes (or falls silent for the idle limit). Jobs are taken one at a time, as a printer
// does.
class JobListener {
 public:
  // Port 0 picks a free port. Throws std::system_error when the port cannot be bound.
  JobListener(std::uint16_t port, std::function<void(std::string)> on_job);
  ~JobListener();
  JobListener(const JobListener&) = delete;
  JobListener& operator=(const JobListener&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void serve();
  std::string receive(int connection) const;

  std::function<void(std::string)> on_job_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace vorel::fake_printer
