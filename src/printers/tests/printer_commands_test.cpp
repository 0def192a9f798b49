// The printer commands as the shell's bridge runs them, against a private CUPS scheduler whose raw queue
// delivers to the fake printer's listener.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "job_listener.hpp"
#include "printer_commands.hpp"
#include "private_cups.hpp"

namespace vorel::printers {
namespace {

using bridge::Json;
using namespace std::chrono_literals;

// The jobs the fake printer has received. The listener's callback adds to them while a test waits,
// so the vector is touched only under the mutex.
class Jobs {
 public:
  void add(std::string job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }
  // Returns a copy as soon as count jobs are there, or what has arrived when the limit runs out. A
  // test that expects no job asks for one and so uses the whole limit as its quiet period.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
    return jobs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> jobs_;
};

// Scheduler, listener and registry are set up once for the whole suite; between tests only the job
// list is emptied.
class PrinterCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Order matters here: the listener's callback dereferences jobs_, and the Kitchen queue needs
    // the port that the listener got.
    jobs_ = std::make_unique<Jobs>();
    printer_ =
        std::make_unique<fake_printer::JobListener>(0, [](std::string job) { jobs_->add(std::move(job)); });
    cups_ = std::make_unique<testing::PrivateCups>();
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer_->port());
    // After -p, -E enables the queue and makes it accept jobs; the raw model passes the data on
    // unfiltered.
    cups_->admin("lpadmin -p Kitchen -E -v " + device + " -m raw");
    cups_->admin("lpadmin -p Receipt_USB -E -v usb://EPSON/TM-T20III?serial=X1 -m raw");
    // Without -E the new queue does not accept jobs, and cupsdisable then stops it as well, so Bar
    // is unavailable in both ways.
    cups_->admin("lpadmin -p Bar -v socket://127.0.0.1:1 -m raw");
    cups_->admin("cupsdisable Bar");
    cups_->admin("lpadmin -d Kitchen");
    register_printer_commands(registry_);
  }
  // Each test waits for the jobs it sends, so none is left over for the next.
  void SetUp() override { jobs_->clear(); }

  // The scheduler goes before the listener it delivers to. jobs_ is left alive past both, since
  // the listener's callback writes to it.
  static void TearDownTestSuite() {
    cups_.reset();
    printer_.reset();
  }

  // Goes through the registry by command name, as the bridge does, so argument checks and error
  // replies are tested along with the command itself.
  static bridge::Reply run(std::string_view command, const Json& arguments = Json::object()) {
    return registry_.dispatch(command, arguments);
  }

  // Compares the name exactly and gives a null Json when no printer has it.
  static Json record(const Json& listing, std::string_view name) {
    for (const auto& printer : listing) {
      if (printer["name"] == name) return printer;
    }
    return nullptr;
  }

  static inline bridge::CommandRegistry registry_;
  static inline std::unique_ptr<Jobs> jobs_;
  static inline std::unique_ptr<fake_printer::JobListener> printer_;
  static inline std::unique_ptr<testing::PrivateCups> cups_;
};

TEST_F(PrinterCommands, PrintToUsbDeliversTheExactBytesThroughARawQueue) {
  const auto reply = run("print_to_usb", {{"printerName", "Kitchen"},
                                          {"content",
                                           "\x1B@\x1B"
                                           "a\x01"
                                           "Café €5\n\n\n\n\x1DV\x01"},
                                          {"encoding", "windows-1252"}});
  ASSERT_TRUE(reply.ok) << reply.value;
  // An ok reply means that the scheduler has taken the job; the delivery to the listener comes
  // later, hence the long limit.
  const auto jobs = jobs_->wait_for(1, 20s);
  ASSERT_EQ(jobs.size(), 1u);
  // In windows-1252 é is the single byte E9 and € the single byte 80, against two and three bytes
  // in UTF-8. The 5 stands in a literal of its own, or it would be read as part of the escape
  // \x80.
  EXPECT_EQ(jobs[0],
            "\x1B@\x1B"
            "a\x01"
            "Caf\xE9 \x80"
            "5\n\n\n\n\x1DV\x01");
}

TEST_F(PrinterCommands, PrintToUsbNamesTheQueueItCannotOpen) {
  // "Kitchen " has a trailing space: the name is used as given, so it must not find the existing
  // Kitchen queue.
  for (const char* name : {"Nowhere", "Kitchen "}) {
    const auto reply = run("print_to_usb", {{"printerName", name}, {"content", "x"}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, std::string("Failed to open printer '") + name + "' (Error code: 0x406)");
  }
  // A blank name is refused before the spooler is asked, so this message carries no error code.
  const auto blank = run("print_to_usb", {{"printerName", " "}, {"content", "x"}});
  EXPECT_EQ(blank.value, "Printer name is required");
}

TEST_F(PrinterCommands, RejectsBadArgumentsBeforeSendingAnything) {
  // The port is passed as a JSON number where a string is required. It is the listener's real
  // port, so a lenient conversion would deliver a job and fail the last check. The message has to
  // name both the argument and the command.
  const auto number_port =
      run("print_to_network", {{"ip", "127.0.0.1"}, {"port", printer_->port()}, {"content", "x"}});
  EXPECT_FALSE(number_port.ok);
  const std::string message = number_port.value.get<std::string>();
  EXPECT_NE(message.find("port"), std::string::npos) << message;
  EXPECT_NE(message.find("print_to_network"), std::string::npos) << message;

  const auto missing_name = run("print_to_usb", {{"content", "x"}});
  EXPECT_FALSE(missing_name.ok);
  EXPECT_NE(missing_name.value.get<std::string>().find("printerName"), std::string::npos);

  // Nothing may arrive for a full 1.5 seconds after the two refused commands.
  EXPECT_TRUE(jobs_->wait_for(1, 1500ms).empty());
}

TEST_F(PrinterCommands, PrintToNetworkReachesTheFakePrinter) {
  const auto reply =
      run("print_to_network",
          {{"ip", "127.0.0.1"}, {"port", std::to_string(printer_->port())}, {"content", "中"}});
  ASSERT_TRUE(reply.ok) << reply.value;
  // With no encoding given, the character arrives as its UTF-8 bytes.
  EXPECT_EQ(jobs_->wait_for(1, 10s), std::vector<std::string>{"中"});
}

TEST_F(PrinterCommands, ChecksStatusWithoutPrinting) {
  const auto ready = run("check_printer_status", {{"printerName", "Kitchen"}});
  ASSERT_TRUE(ready.ok) << ready.value;
  EXPECT_EQ(ready.value["reachable"], true) << ready.value;
  EXPECT_EQ(ready.value["queuedJobs"], 0);
  // Of Bar's two troubles the detail reports the refusal of jobs, not the stop. Only the start is
  // compared, so a reason may follow it.
  const auto stopped = run("check_printer_status", {{"printerName", "Bar"}});
  EXPECT_EQ(stopped.value["reachable"], false) << stopped.value;
  // Bar is disabled and rejects jobs.
  EXPECT_EQ(stopped.value["detail"].get<std::string>().rfind("Queue is not accepting jobs", 0), 0u) << stopped.value;
  // An unknown queue is answered as unreachable, with its name quoted in the detail.
  const auto missing = run("check_printer_status", {{"printerName", "Nowhere"}});
  EXPECT_EQ(missing.value["reachable"], false);
  EXPECT_NE(missing.value["detail"].get<std::string>().find("'Nowhere'"), std::string::npos) << missing.value;
  const auto network =
      run("check_printer_status", {{"ip", "127.0.0.1"}, {"port", std::to_string(printer_->port())}});
  EXPECT_EQ(network.value["reachable"], true) << network.value;
  // The network check connects and leaves: the printer sees a connection without a byte.
  for (const auto& job : jobs_->wait_for(2, 1500ms)) EXPECT_EQ(job, "");
}

TEST_F(PrinterCommands, ListsTheQueuesWithTheirCupsDetails) {
  const auto reply = run("get_printer_details_command");
  ASSERT_TRUE(reply.ok) << reply.value;
  const Json kitchen = record(reply.value, "Kitchen");
  EXPECT_EQ(kitchen["driver_name"], "Local Raw Printer");
  EXPECT_EQ(kitchen["port_name"], "socket://127.0.0.1:" + std::to_string(printer_->port()));
  // The key is present with a null value, since a CUPS queue gets no printer type here.
  EXPECT_EQ(kitchen["printer_type"], nullptr);
  EXPECT_EQ(kitchen["is_default"], true);
  EXPECT_EQ(kitchen["status"], "Idle");
  EXPECT_EQ(kitchen["network"], true);
  EXPECT_EQ(kitchen["local"], false);
  // Only the type is checked, so the test does not depend on the scheduler's default for sharing.
  EXPECT_TRUE(kitchen["shared"].is_boolean());
  const Json usb = record(reply.value, "Receipt_USB");
  EXPECT_EQ(usb["local"], true);
  EXPECT_EQ(usb["is_default"], false);
  EXPECT_EQ(record(reply.value, "Bar")["status"], "Stopped Printing");

  const auto usb_only = run("list_usb_printers");
  ASSERT_TRUE(usb_only.ok);
  ASSERT_EQ(usb_only.value.size(), 1u);
  EXPECT_EQ(usb_only.value[0]["name"], "Receipt_USB");

  const auto names = run("list_printers");
  ASSERT_TRUE(names.ok);
  // Stopped queues are listed too, so Bar counts among the three.
  EXPECT_EQ(names.value.size(), 3u);
  EXPECT_NE(std::find(names.value.begin(), names.value.end(), "Bar"), names.value.end());
}

TEST(PrinterCommandsWithoutScheduler, ListingFailsWithTheEnumerationMessage) {
  // The process id keeps the path from matching a socket that another run might have made.
  const std::string missing = "/tmp/vorel-no-cups-" + std::to_string(::getpid()) + ".sock";
  ::setenv("CUPS_SERVER", missing.c_str(), 1);
  // An earlier suite in this process may have pointed both the environment and libcups at its own
  // socket, so both are replaced. The setting then lasts for the rest of the process.
  cupsSetServer(missing.c_str());
  bridge::CommandRegistry registry;
  register_printer_commands(registry);
  ::testing::internal::CaptureStderr();
  const auto reply = registry.dispatch("get_printer_details_command", Json::object());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "cannot reach the CUPS scheduler at " + missing);
  // Both attempts are logged, the detailed query first and then the listing by name, while the
  // reply above carries only the bare message.
  EXPECT_NE(errors.find("Failed to get printers: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("Failed to get printers via WinAPI: cannot reach"), std::string::npos) << errors;
}

}  // namespace
}  // namespace vorel::printers
