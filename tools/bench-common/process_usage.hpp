// CPU time and resident memory of the processes a benchmark drives, read from /proc: how a run's work
// splits between the server, PostgreSQL and the benchmark's own client on the same cores.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vorel::bench {

// Resident memory in KiB; -1 for a process that is gone.
inline long rss_kib(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A process's CPU time so far in clock ticks, user and system, its own and its reaped children's
// (fields 14 to 17 of its stat line): the database's connections end within a run.
inline long cpu_ticks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  std::getline(in, line);
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return 0;  // the process ended while the list was read
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 17 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks;
}

inline double seconds_of(long ticks) {
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of the server, of PostgreSQL's processes together, and of this client.
struct Cpu {
  long server = 0, database = 0, client = 0;
};

inline Cpu cpu_now(const std::string& server_pid) {
  Cpu cpu{cpu_ticks(server_pid), 0, cpu_ticks("self")};
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    if (std::getline(comm, command) && command == "postgres") cpu.database += cpu_ticks(name);
  }
  return cpu;
}

}  // namespace vorel::bench
