// CPU time and resident memory of the processes a benchmark drives, read from /proc: how a run's work
// splits between the server, PostgreSQL and the benchmark's own client on the same cores.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

struct ProcStat {
  std::string parent;
  long ticks = 0;  // user and system, its own and its reaped children's
};

// Fields 4 and 14 to 17 of a process's stat line; nullopt for a process that is gone.
inline std::optional<ProcStat> proc_stat(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  ProcStat stat;
  for (int i = 3; i <= 17 && fields >> field; ++i) {
    if (i == 4) stat.parent = field;
    if (i >= 14) stat.ticks += std::stol(field);
  }
  return stat;
}

// A process's CPU time so far in clock ticks, counting its reaped children; 0 for one that is gone.
inline long cpu_ticks(const std::string& pid) {
  const auto stat = proc_stat(pid);
  return stat ? stat->ticks : 0;
}

inline std::vector<std::string> children_of(const std::string& parent) {
  std::vector<std::string> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = proc_stat(name);
    if (stat && stat->parent == parent) children.push_back(name);
  }
  return children;
}

// The CPU ticks of a PostgreSQL cluster: its postmaster and the connections and workers it started.
// A connection that ends and is reaped while the sample is read would be counted twice, once as
// itself and once among the postmaster's reaped children, so such a sample is read again.
inline long cluster_ticks(const std::string& postmaster) {
  long ticks = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const auto children = children_of(postmaster);
    ticks = 0;
    for (const auto& child : children) ticks += cpu_ticks(child);
    ticks += cpu_ticks(postmaster);
    bool reaped = false;
    for (const auto& child : children) reaped = reaped || !proc_stat(child);
    if (!reaped) break;
  }
  return ticks;
}

// The postmaster's pid from a data directory's postmaster.pid; "" when the cluster is not running.
inline std::string postmaster_pid(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / "postmaster.pid");
  std::string pid;
  in >> pid;
  return pid;
}

// The cores this process may run on: a run pinned with taskset has fewer than the machine.
inline int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

inline double seconds_of(long ticks) {
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of the server, of the stack's PostgreSQL cluster, and of this client.
struct Cpu {
  long server = 0, database = 0, client = 0;
};

inline Cpu cpu_now(const std::string& server_pid, const std::string& postmaster) {
  return {cpu_ticks(server_pid), cluster_ticks(postmaster), cpu_ticks("self")};
}

}  // namespace vorel::bench
