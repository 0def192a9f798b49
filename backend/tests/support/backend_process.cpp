/*
 * Runs the server binary as a child process for as long as a `BackendProcess` lives. The
 * constructor picks a port, builds the whole environment, forks, and returns only once the health
 * check answers. `stop` ends and reaps the child and then deletes its storage folder; the
 * destructor calls it too.
 */
#include "support/backend_process.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/http_client.hpp"
#include "support/stack_env.hpp"

#ifndef VOREL_BACKEND_BIN
#error "VOREL_BACKEND_BIN must name the server binary under test"
#endif

namespace vorel::test {
namespace {

// Binding to port 0 lets the system choose a free port. The acceptor closes on return, so the
// server can bind that port itself.
unsigned short free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

bool answers(unsigned short port) {
  try {
    HttpClient c("127.0.0.1", port);
    return c.request("GET", "/health").status == 200;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

BackendProcess::BackendProcess(const std::map<std::string, std::string>& overrides) {
  const auto& env = stack_env();
  port_ = free_port();
  storage_dir_ = (std::filesystem::temp_directory_path() / ("vorel-test-storage-" + std::to_string(getpid()) + "-" +
                                                             std::to_string(port_))).string();
  std::map<std::string, std::string> settings = {
      {"VOREL_LISTEN", "127.0.0.1:" + std::to_string(port_)},
      {"VOREL_PUBLIC_URL", "http://127.0.0.1:" + std::to_string(port_)},
      {"VOREL_DATABASE_URL", env.database_url},
      {"VOREL_JWT_SECRET", env.jwt_secret},
      {"VOREL_ANON_KEY", env.anon_key},
      {"VOREL_STORAGE_DIR", storage_dir_},
      {"VOREL_MAIL_MODE", "outbox"},
      {"VOREL_AUTH_RATE_PER_ADDRESS", "1000"},
      {"VOREL_AUTH_RATE_PER_CLIENT", "100000"},
      {"VOREL_DB_POOL", "4"},
      {"VOREL_WORKERS", "4"}};
  // Overrides win over the defaults, but `port_` and `storage_dir_` keep the values chosen above,
  // so leave the listen address and storage folder alone.
  for (const auto& [k, v] : overrides) settings[k] = v;
  std::vector<std::string> envs;
  // Inherited VOREL_ variables are dropped, so settings in the developer's shell cannot change how
  // the tested server behaves.
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("VOREL_", 0) != 0) envs.emplace_back(*e);
  }
  for (const auto& [k, v] : settings) envs.push_back(k + "=" + v);
  // These pointers refer into the strings of `envs`, which must not change from here on. `execve`
  // needs the closing null.
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);

  // Taken before the fork so that the child can tell whether its parent died before the death
  // signal was armed. Linux ties that signal to the forking thread, so construct this object on a
  // thread that outlives the server.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A test program that dies without unwinding (abort, a failed assertion in a library) must not
    // leave its server behind: the server would hold the program's output open and CTest would wait
    // on it until its timeout.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
    const char* argv[] = {VOREL_BACKEND_BIN, "serve", nullptr};
    execve(VOREL_BACKEND_BIN, const_cast<char* const*>(argv), envp.data());
    // Reached only when `execve` fails; `_exit` skips the exit handlers and buffers copied from
    // the test program.
    _exit(127);
  }
  for (int i = 0; i < 150; ++i) {
    if (answers(port_)) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its id must not be signalled again.
      pid_ = -1;
      throw std::runtime_error("vorel-backend exited during start-up");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A constructor that throws gets no destructor call, so the child has to be ended here.
  stop();
  throw std::runtime_error("vorel-backend did not answer within 15 s");
}

BackendProcess::~BackendProcess() { stop(); }

// A second call finds `pid_` at -1, sends no signal and returns true. The wait is 100 rounds of 50
// ms. If the loop already reaped the child, the next `waitpid` returns -1, not 0, and the kill is
// skipped.
bool BackendProcess::stop() {
  bool ended = true;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      ended = false;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // The error code overload reports failure without throwing, which matters because the destructor
  // runs this.
  std::error_code ec;
  std::filesystem::remove_all(storage_dir_, ec);
  return ended;
}

}  // namespace vorel::test
