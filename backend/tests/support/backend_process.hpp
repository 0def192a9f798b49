#pragma once
// Runs the vorel-backend binary under test against the stack's database, on a free loopback port.
#include <map>
#include <string>

#include <sys/types.h>

namespace vorel::test {

class BackendProcess {
 public:
  // `overrides` are extra VOREL_* settings (rate limits, e-mail confirmation, ...).
  explicit BackendProcess(const std::map<std::string, std::string>& overrides = {});
  ~BackendProcess();
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& storage_dir() const { return storage_dir_; }
  // Sends SIGTERM; false when the process had to be killed because it did not end within 5 s.
  bool stop();

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string storage_dir_;
};

}  // namespace vorel::test
