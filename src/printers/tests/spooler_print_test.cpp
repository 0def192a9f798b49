/*
 * Runs print_raw against a fake spooler session and compares both its result and the exact order
 * of calls it made. RecordingSpooler logs every call as text and can fail one chosen step. The
 * tests cover a whole job, a failure at each of the four steps that can fail, and names rejected
 * before the session is touched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spooler_print.hpp"

namespace vorel::printers {
namespace {

// Records the calls a job makes and fails the step it is told to, with error 1801.
class RecordingSpooler final : public SpoolerSession {
 public:
  explicit RecordingSpooler(std::string failing = "") : failing_(std::move(failing)) {}

  std::uint32_t open_printer(const std::string& name) override { return step("open " + name, "open"); }
  std::uint32_t start_document(std::string_view name) override {
    return step("doc " + std::string(name), "doc");
  }
  std::uint32_t start_page() override { return step("page", "page"); }
  std::uint32_t write(std::string_view bytes) override {
    return step("write " + std::string(bytes), "write");
  }
  // The ending calls return nothing, so they can only be recorded, not made to fail.
  void end_page() override { calls.push_back("end page"); }
  void end_document() override { calls.push_back("end doc"); }
  void close_printer() override { calls.push_back("close"); }

  std::vector<std::string> calls;

 private:
  // Logs the call before deciding its result, so a failing step still shows in calls. kind is
  // compared apart from the logged text, which also carries arguments.
  std::uint32_t step(std::string call, const std::string& kind) {
    calls.push_back(std::move(call));
    return kind == failing_ ? 1801 : 0;
  }
  std::string failing_;
};

using Calls = std::vector<std::string>;

TEST(PrintRaw, RunsTheWholeJobAndSucceeds) {
  RecordingSpooler spooler;
  EXPECT_EQ(print_raw(spooler, "Kitchen", "abc"), std::nullopt);
  EXPECT_EQ(spooler.calls, (Calls{"open Kitchen", "doc Dantro ESC/POS Print", "page", "write abc", "end page",
                                  "end doc", "close"}));
}

TEST(PrintRaw, EndsWhatWasStartedWhenAStepFails) {
  struct Case {
    const char* failing;
    const char* message;
    Calls calls;
  };
  // Error 1801 is 0x709 in the messages. A failed step is not itself ended: when "page" fails,
  // "end doc" and "close" follow but "end page" does not. The trailing space in "Kitchen " shows
  // that a name that is not blank is passed on and reported untrimmed.
  const Case cases[] = {
      {"open", "Failed to open printer 'Kitchen ' (Error code: 0x709)", {"open Kitchen "}},
      {"doc",
       "Failed to start print job (Error code: 0x709)",
       {"open Kitchen ", "doc Dantro ESC/POS Print", "close"}},
      {"page",
       "Failed to start print page (Error code: 0x709)",
       {"open Kitchen ", "doc Dantro ESC/POS Print", "page", "end doc", "close"}},
      {"write",
       "Failed to write to printer (Error code: 0x709)",
       {"open Kitchen ", "doc Dantro ESC/POS Print", "page", "write x", "end page", "end doc", "close"}},
  };
  for (const auto& c : cases) {
    RecordingSpooler spooler(c.failing);
    EXPECT_EQ(print_raw(spooler, "Kitchen ", "x"), c.message);
    EXPECT_EQ(spooler.calls, c.calls) << c.failing;
  }
}

TEST(PrintRaw, BlankNamesNeverReachTheSpooler) {
  // The last two names are U+3000 alone and U+00A0 followed by a space, so an ASCII-only blank
  // check would fail here.
  for (const char* name : {"", " ", "\t\n", "\xE3\x80\x80", "\xC2\xA0 "}) {
    RecordingSpooler spooler;
    EXPECT_EQ(print_raw(spooler, name, "x"), "Printer name is required");
    EXPECT_TRUE(spooler.calls.empty());
  }
}

}  // namespace
}  // namespace vorel::printers
