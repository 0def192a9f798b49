// Prints how long encoding and delivering a 4 KB kitchen ticket takes over loopback TCP and through a
// CUPS raw queue (median of 100 each), and the encoders' throughput for windows-1252 and GBK.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "job_listener.hpp"
#include "platform.hpp"
#include "private_cups.hpp"
#include "text_encoding.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vorel::printers;

// Also the number of TCP deliveries that come before the CUPS phase, which offsets its job count.
constexpr int k_runs = 100;

std::string kitchen_ticket() {
  // The literals are split after \x1B because a hex escape takes in as many hex digits as follow:
  // "\x1Ba" would be read as one escape. Zero bytes are added as std::string(1, '\0'), since a
  // literal converted to a string ends at its first zero.
  std::string ticket =
      "\x1B@\x1B"
      "a\x01\x1D!\x11"
      "KITCHEN\n\x1D!" +
      std::string(1, '\0') +
      "Table 12\n\x1B"
      "a" +
      std::string(1, '\0');
  ticket += std::string(48, '-') + "\n";
  // Adds whole items until the text reaches 4,000 bytes, so the ticket ends slightly above that.
  for (int line = 1; ticket.size() < 4000; ++line) {
    ticket +=
        "\x1B"
        "E\x01" +
        std::to_string(line % 4 + 1) + " x Crème brûlée n°" + std::to_string(line) +
        "\x1B"
        "E" +
        std::string(1, '\0') + "\n  + extra sauce, no nuts\n";
  }
  return ticket + "\n\n\n\x1DV" + std::string(1, '\0');
}

// Counts the jobs the fake printer has received.
class Delivered {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // The count only grows, so a job that arrived before the call satisfies the wait at once and no
  // wake-up is lost.
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// deliver receives the run number, from 1 to 100, and must not return before the job has arrived,
// or only the sending would be timed.
double median_ms(const std::function<void(int)>& deliver) {
  std::vector<double> times;
  for (int run = 1; run <= k_runs; ++run) {
    const auto start = Clock::now();
    deliver(run);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Places the 51st smallest time at index 50, which is enough for the median without a full sort.
  std::nth_element(times.begin(), times.begin() + k_runs / 2, times.end());
  return times[k_runs / 2];
}

double throughput_mb_s(const std::string& text, const char* label) {
  const auto start = Clock::now();
  std::size_t total = 0;
  // Counts bytes of input, not of encoded output. Looking at the size uses the result of each
  // call, and an empty result adds nothing.
  for (int i = 0; i < 20; ++i) total += encode_text(text, label).size() > 0 ? text.size() : 0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(total) / 1e6 / seconds;
}

// Appends whole units, so no multi-byte character is cut at the end. The unit must not be empty,
// or the loop would not finish.
std::string repeat_to(const std::string& unit, std::size_t size) {
  std::string out;
  while (out.size() < size) out += unit;
  return out;
}

}  // namespace

int main() {
  const std::string ticket = kitchen_ticket();
  Delivered delivered;
  // Declared after delivered, which its callback refers to and which must outlive it.
  vorel::fake_printer::JobListener printer(0, [&](std::string) { delivered.add(); });
  std::ostringstream log;

  const double tcp = median_ms([&](int run) {
    NetworkJob job{"127.0.0.1", std::to_string(printer.port()), ticket, "windows-1252"};
    // A failed print ends the program; otherwise the wait below would be for a job that never
    // comes.
    if (print_to_network(*make_tcp_connection(), job, log)) std::abort();
    delivered.wait_for(run);
  });
  std::printf("ticket: %zu bytes of text\n", ticket.size());
  std::printf("loopback TCP, encode + deliver: median %.3f ms over %d tickets (target < 5 ms)\n", tcp,
              k_runs);

  vorel::printers::testing::PrivateCups cups;
  cups.admin("lpadmin -p Bench -E -v socket://127.0.0.1:" + std::to_string(printer.port()) + " -m raw");
  const double spooled = median_ms([&](int run) {
    if (print_raw(*make_spooler_session(), "Bench", encode_text(ticket, "windows-1252"))) std::abort();
    // The TCP phase has already brought the count to 100, so the first CUPS job is number 101.
    delivered.wait_for(k_runs + run);
  });
  std::printf("CUPS raw queue, encode + deliver: median %.3f ms over %d tickets\n", spooled, k_runs);

  // 8 << 20 is 8,388,608 bytes, which the 20 rounds turn into about 168 MB of input.
  const std::string latin = repeat_to("2 x Café crème brûlée, sauce à part — €12.50\n", 8 << 20);
  const std::string chinese = repeat_to("2 x 宫保鸡丁 加辣 少盐 ¥38.00\n", 8 << 20);
  std::printf("encoder windows-1252: %.1f MB/s (target > 50)\n", throughput_mb_s(latin, "windows-1252"));
  std::printf("encoder GBK: %.1f MB/s (target > 50)\n", throughput_mb_s(chinese, "GBK"));
  return 0;
}
