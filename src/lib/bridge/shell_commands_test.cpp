#include "bridge/shell_commands.hpp"

#include <gtest/gtest.h>

#include "testing/fakes.hpp"

namespace {

using namespace std::chrono_literals;
using vorel::bridge::CommandRegistry;
using vorel::bridge::Json;
using vorel::bridge::RunOn;
using vorel::bridge::UrlOpener;
using vorel::runtime::Clock;

// Accepts any address and keeps it, so a test can count what got through the scheme check.
class RecordingOpener final : public UrlOpener {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> open(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }
};

class ShellCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    vorel::bridge::register_shell_commands(registry, handoff, windows);
    vorel::bridge::register_shell_features(registry, windows, opener);
  }
  // Dispatches as the main window, expects a failure and returns its message. An unexpected
  // success is recorded as a test failure and gives an empty text, because a success value need
  // not be a string.
  std::string failure(std::string_view command, const Json& args) {
    const auto reply = registry.dispatch(command, args, "main");
    EXPECT_FALSE(reply.ok) << command;
    return reply.ok ? "" : reply.value.get<std::string>();
  }

  // Members are built in declaration order: windows needs tasks, and handoff needs tasks, windows
  // and state.
  vorel::testing::ManualTasks tasks;
  vorel::testing::RecordingWindows windows{tasks};
  vorel::startup::SetupState state{Clock::time_point{}};
  vorel::startup::Handoff handoff{state, tasks, windows, [this] { return tasks.now(); }};
  RecordingOpener opener;
  CommandRegistry registry;
};

TEST_F(ShellCommands, SetCompleteDecodesTaskBeforeRunningAndRunsOnTheTaskRuntime) {
  EXPECT_EQ(registry.runs_on("set_complete"), RunOn::task_runtime);
  EXPECT_EQ(registry.runs_on("toggle_maximize_window"), RunOn::ui_thread);
  // No member, null and a wrong type: a required argument treats all three as errors.
  for (const Json& args : {Json::object(), Json{{"task", nullptr}}, Json{{"task", 1}}}) {
    const auto message = failure("set_complete", args);
    EXPECT_NE(message.find("`task`"), std::string::npos) << message;
    EXPECT_NE(message.find("set_complete"), std::string::npos) << message;
  }
  // The argument decodes well here; the hand-off itself refuses the name, which is case-sensitive.
  EXPECT_EQ(failure("set_complete", {{"task", "Frontend"}}), "Invalid task: Frontend");
  const auto ok = registry.dispatch("set_complete", {{"task", "frontend"}, {"extra", true}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, nullptr);
}

TEST_F(ShellCommands, WindowCommandsActOnTheCallingWindow) {
  EXPECT_TRUE(registry.dispatch("toggle_maximize_window", Json::object(), "main").ok);
  EXPECT_EQ(registry.dispatch("is_maximized", Json::object(), "main").value, true);
  EXPECT_TRUE(registry.dispatch("toggle_maximize_window", Json::object(), "main").ok);
  EXPECT_EQ(registry.dispatch("is_maximized", Json::object(), "main").value, false);
  EXPECT_TRUE(registry.dispatch("minimize_window", Json::object(), "main").ok);
  EXPECT_TRUE(registry.dispatch("set_window_attention", Json{{"urgent", true}}, "main").ok);
  EXPECT_EQ(windows.events.back().what, "urgent main");
  EXPECT_EQ(failure("set_window_attention", Json{{"urgent", "yes"}}),
            "invalid args `urgent` for command `set_window_attention`: invalid type: string, expected a boolean");
  EXPECT_TRUE(registry.dispatch("set_close_guard", Json{{"guarded", true}}, "main").ok);
  EXPECT_EQ(windows.events.back().what, "close-guarded main");
  EXPECT_TRUE(registry.dispatch("close_window", Json::object(), "main").ok);
  EXPECT_FALSE(windows.exists("main"));
  EXPECT_TRUE(windows.exists("splashscreen"));
  // Closing an already closed window still answers null; maximising one is an error.
  EXPECT_TRUE(registry.dispatch("close_window", Json::object(), "main").ok);
  EXPECT_EQ(failure("toggle_maximize_window", Json::object()), "window not found: main");
}

TEST_F(ShellCommands, UrlOpenerTakesOnlyWebMailAndPhoneAddresses) {
  for (const char* url : {"https://vorel.example/about", "HTTP://127.0.0.1:8080/", "mailto:staff@example.com",
                          "tel:+33123456789"}) {
    EXPECT_TRUE(registry.dispatch("open_url", {{"url", url}}, "main").ok) << url;
  }
  // The last case has an allowed scheme and fails on its newline alone; https has no colon, and
  // https: has nothing after it.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "vorel://app/index.html", "https",
                          "https:", "smb://host/share", "https://a.example/\nx"}) {
    EXPECT_NE(failure("open_url", {{"url", url}}).find("refused to open"), std::string::npos) << url;
  }
  EXPECT_NE(failure("open_url", Json::object()).find("`url`"), std::string::npos);
  // Just the four accepted addresses reached the opener, not the refused ones or the call without
  // a url.
  EXPECT_EQ(opener.opened.size(), 4U);
}

TEST_F(ShellCommands, UnknownCommandsAreRejectedWithoutRunning) {
  EXPECT_EQ(failure("Set_Complete", {{"task", "frontend"}}), "command Set_Complete not found");
  // Moving the clock on gives any delayed task the call might have queued a chance to run before
  // the events are checked.
  tasks.advance_to(Clock::time_point{} + 5s);
  EXPECT_TRUE(windows.events.empty());
}

}  // namespace
