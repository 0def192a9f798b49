#pragma once

#include <sys/types.h>

#include <string>

namespace vorel::printers::testing {

// A CUPS scheduler of the test's own, in a temporary directory, listening on a Unix socket there. libcups
// in this process and the lpadmin commands run through `admin` talk to it alone. Stopped and removed on
// destruction.
class PrivateCups {
 public:
  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  const std::string& socket_path() const { return socket_; }
  // Runs a CUPS administration command (lpadmin, cupsdisable, ...) against this scheduler.
  void admin(const std::string& command) const;

 private:
  void write_configuration() const;
  std::string link_server_bin() const;
  void wait_until_ready() const;

  std::string dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace vorel::printers::testing
