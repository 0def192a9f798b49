/*
 * Starts a cupsd of its own in a fresh temporary directory, points libcups and the environment at
 * its socket, and takes it all down again. The directories and configuration files must exist
 * before the fork, and the constructor returns only once the scheduler takes connections, so
 * commands can be run on the object straight away. The server setting belongs to the whole
 * process: the object built last decides where libcups connects.
 */
#include "private_cups.hpp"

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vorel::printers::testing {

namespace fs = std::filesystem;

PrivateCups::PrivateCups() {
  char pattern[] = "/tmp/vorel-cups-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in the array itself, which is why the pattern is not a const
  // string.
  dir_ = pattern;
  socket_ = dir_ + "/cups.sock";
  // The scheduler drops to lp when started as root and must still read its files.
  ::chmod(dir_.c_str(), 0755);
  for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd"})
    fs::create_directories(dir_ + "/" + sub);
  write_configuration();
  pid_ = ::fork();
  // The child either becomes cupsd or leaves through _exit, which skips the exit handlers it
  // inherited from the test process. With -f cupsd stays in the foreground, so pid_ is the
  // scheduler itself and can be signalled and waited for.
  if (pid_ == 0) {
    const std::string conf = dir_ + "/cupsd.conf";
    const std::string files = dir_ + "/cups-files.conf";
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  cupsSetServer(socket_.c_str());
  try {
    wait_until_ready();
  } catch (...) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // No destructor runs for an object whose constructor throws, so the child is stopped here. The
    // directory stays, and with it the log that the message names.
    throw;
  }
}

PrivateCups::~PrivateCups() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The scheduler has been waited for by now and no longer writes here. The error_code overload
  // keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void PrivateCups::admin(const std::string& command) const {
  // The administration commands live in /usr/sbin, which only root's PATH holds.
  const std::string line = "PATH=/usr/sbin:/sbin:$PATH CUPS_SERVER='" + socket_ + "' " + command + " >/dev/null 2>&1";
  if (std::system(line.c_str()) != 0) throw std::runtime_error("CUPS command failed: " + command);
}

// Without root the scheduler runs backends as this user, and the system's usb backend is root's alone
// (0744), which makes usb:// an unknown scheme. This ServerBin links to the rest and has a stand-in for
// usb that, like a machine with no USB printer attached, finds none and delivers nothing.
std::string PrivateCups::link_server_bin() const {
  const fs::path system = "/usr/lib/cups";
  const fs::path own = dir_ + "/bin";
  fs::create_directories(own / "backend");
  for (const auto& entry : fs::directory_iterator(system)) {
    // backend is left out because it is a real directory here, filled link by link below.
    if (entry.path().filename() != "backend") fs::create_symlink(entry.path(), own / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(system / "backend")) {
    if (::access(entry.path().c_str(), X_OK) == 0)
      fs::create_symlink(entry.path(), own / "backend" / entry.path().filename());
  }
  const fs::path usb = own / "backend" / "usb";
  if (!fs::exists(usb)) {
    // CUPS runs a backend without arguments to list devices, which here prints nothing and
    // succeeds; with arguments it is a print job, which fails.
    std::ofstream(usb) << "#!/bin/sh\n[ $# -eq 0 ] && exit 0\necho \"ERROR: no USB printer on this machine\" >&2\nexit 1\n";
    fs::permissions(usb, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  return own.string();
}

void PrivateCups::write_configuration() const {
  // Both streams close when the function returns, so the files are complete on disk before the
  // constructor forks.
  std::ofstream conf(dir_ + "/cupsd.conf");
  conf << "Listen " << socket_ << "\n"
       << "LogLevel warn\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
       << "JobRetryLimit 0\nPreserveJobHistory No\n"
       << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
       << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  std::ofstream files(dir_ + "/cups-files.conf");
  // As root the system's own backends can be used, so the link tree is built only for other users.
  if (::geteuid() == 0)
    files << "User lp\nGroup lp\n";
  else
    files << "ServerBin " << link_server_bin() << "\n";
  files << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_ << "/tmp\n"
        << "CacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nPrintcap " << dir_ << "/printcap\n"
        << "AccessLog " << dir_ << "/log/access_log\nErrorLog " << dir_ << "/log/error_log\n"
        << "PageLog " << dir_ << "/log/page_log\n";
}

void PrivateCups::wait_until_ready() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // The socket file can appear before the scheduler answers on it, so only a successful
    // connection counts as ready.
    if (fs::exists(socket_)) {
      http_t* http =
          httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
      if (http != nullptr) {
        httpClose(http);
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("the private CUPS scheduler did not start; see " + dir_ + "/log/error_log");
}

}  // namespace vorel::printers::testing
