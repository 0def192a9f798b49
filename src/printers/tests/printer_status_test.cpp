// Printer status as the settings page reads it: nothing reaches the paper, the answers say why.
#include <gtest/gtest.h>

#include <map>

#include "job_listener.hpp"
#include "platform.hpp"

namespace vorel::printers {
namespace {

TEST(NetworkPrinterStatus, ConnectsWithoutSendingAndNamesWhatFailed) {
  int jobs = 0;
  std::string port;
  {
    // Only jobs with content are counted, because a check that connects and leaves may reach the
    // callback as an empty job.
    fake_printer::JobListener printer(0, [&](const std::string& job) { jobs += job.empty() ? 0 : 1; });
    port = std::to_string(printer.port());
    const auto up = network_printer_status(*make_tcp_connection(), "127.0.0.1", port);
    EXPECT_TRUE(up.reachable) << up.detail;
    EXPECT_EQ(up.detail, "Accepting connections on 127.0.0.1:" + port);
  }
  EXPECT_EQ(jobs, 0);
  // The listener went out of scope above, so the same port now has nobody behind it.
  const auto down = network_printer_status(*make_tcp_connection(), "127.0.0.1", port);
  EXPECT_FALSE(down.reachable);
  EXPECT_EQ(down.detail.rfind("Connection failed: ", 0), 0u) << down.detail;
  // A host name is turned down as an address, with the same message that printing gives.
  const auto bad = network_printer_status(*make_tcp_connection(), "kitchen", "9100");
  EXPECT_EQ(bad.detail, "Invalid address: kitchen:9100");
}

// Answers from a map. An unknown name returns an error and leaves the state untouched, so the
// caller must not rely on it then.
class StubQueues final : public QueueReader {
 public:
  std::map<std::string, QueueState> queues;
  std::optional<std::string> read(const std::string& name, QueueState& state) override {
    const auto it = queues.find(name);
    if (it == queues.end()) return "Printer '" + name + "': The printer or class does not exist.";
    state = it->second;
    return std::nullopt;
  }
};

TEST(QueuePrinterStatus, ReadyOnlyWhenAcceptingAndRunning) {
  StubQueues spooler;
  // Paused accepts jobs but is stopped, Rejecting runs but takes none: either one alone makes a
  // queue unreachable. Ready has two jobs waiting, which does not count against it.
  spooler.queues = {
      {"Ready", {.accepting = true, .stopped = false, .jobs = 2, .reason = ""}},
      {"Paused", {.accepting = true, .stopped = true, .jobs = 1, .reason = "media-empty-error"}},
      {"Rejecting", {.accepting = false, .stopped = false, .jobs = 0, .reason = ""}},
  };
  struct Case {
    std::string name;
    bool reachable;
    std::string detail;
    // Unset when the queue could not be read, as for Gone; Rejecting was read and really has 0
    // jobs.
    std::optional<int> jobs;
  };
  for (const auto& c : std::vector<Case>{
           {"Ready", true, "Ready", 2},
           {"Paused", false, "Queue is stopped: media-empty-error", 1},
           {"Rejecting", false, "Queue is not accepting jobs", 0},
           {"Gone", false, "Printer 'Gone': The printer or class does not exist.", std::nullopt},
       }) {
    const auto status = queue_printer_status(spooler, c.name);
    EXPECT_EQ(status.reachable, c.reachable) << c.name;
    EXPECT_EQ(status.detail, c.detail) << c.name;
    EXPECT_EQ(status.queued_jobs, c.jobs) << c.name;
  }
}

}  // namespace
}  // namespace vorel::printers
