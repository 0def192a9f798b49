/*
 * Drives Handoff on a manual clock with fake windows that record timestamped events, so timing is
 * checked exactly and without real waiting. The fixture runs the setup hook and lets the
 * backend-ready task finish before each test body. Tests that need another starting order build
 * the same objects themselves.
 */
#include "startup/handoff.hpp"

#include <gtest/gtest.h>

#include "testing/fakes.hpp"

namespace {

using namespace std::chrono_literals;
using vorel::runtime::Clock;
using vorel::startup::Handoff;
using vorel::startup::SetupState;
using vorel::testing::ManualTasks;
using vorel::testing::RecordingWindows;
using Event = RecordingWindows::Event;

// The process starts at t = 0 on the manual clock; the setup hook runs and its backend-ready
// task is picked up at once.
class HandoffTest : public ::testing::Test {
 protected:
  // Advancing to zero runs the queued backend_ready, so fixture tests lack just the front end's
  // report.
  void SetUp() override {
    handoff.run_setup_hook();
    tasks.advance_to(at(0ms));
  }
  static Clock::time_point at(Clock::duration t) { return Clock::time_point{} + t; }

  // Order matters here: windows and handoff refer to members declared above them, which must be
  // built first and destroyed last.
  ManualTasks tasks;
  RecordingWindows windows{tasks};
  SetupState state{at(0ms)};
  Handoff handoff{state, tasks, windows, [this] { return tasks.now(); }};
};

// The close comes 50 ms after the hide, from kSplashCloseDelay.
const std::vector<Event> kRevealAt2s{{0ms, "frameless main"},
                                     {2000ms, "show main"},
                                     {2000ms, "focus main"},
                                     {2000ms, "hide splashscreen"},
                                     {2050ms, "close splashscreen"}};

// The report at 500 ms leaves 1500 ms to wait, which puts the reveal at 2000 ms.
TEST_F(HandoffTest, EarlyFrontEndWaitsForTheTwoSecondMinimum) {
  tasks.advance_to(at(500ms));
  EXPECT_EQ(handoff.set_complete("frontend"), std::nullopt);
  tasks.advance_to(at(1999ms));
  // The single event so far is "frameless main" from the setup hook.
  EXPECT_EQ(windows.events.size(), 1U) << "nothing is revealed before two seconds";
  tasks.advance_to(at(3s));
  EXPECT_EQ(windows.events, kRevealAt2s);
}

// At 5 s the minimum has passed, so set_complete reveals directly. The repeated reports at 5100 ms
// find handed_off set and add no events.
TEST_F(HandoffTest, LateFrontEndRevealsAtOnceAndOnlyOnce) {
  tasks.advance_to(at(5s));
  EXPECT_EQ(handoff.set_complete("frontend"), std::nullopt);
  tasks.advance_to(at(5100ms));
  EXPECT_EQ(handoff.set_complete("frontend"), std::nullopt);
  EXPECT_EQ(handoff.set_complete("backend"), std::nullopt);
  tasks.advance_to(at(10s));
  const std::vector<Event> expected{{0ms, "frameless main"},
                                    {5000ms, "show main"},
                                    {5000ms, "focus main"},
                                    {5000ms, "hide splashscreen"},
                                    {5050ms, "close splashscreen"}};
  EXPECT_EQ(windows.events, expected);
}

// Matching is exact, so case changes, an empty name and a trailing space are refused. A refused
// name leaves the flags untouched, and without the front end's report nothing is revealed by 10 s.
TEST_F(HandoffTest, RejectsTasksThatAreNotExactlyFrontendOrBackend) {
  for (const char* task : {"Frontend", "FRONTEND", "", "frontend "}) {
    EXPECT_EQ(handoff.set_complete(task), "Invalid task: " + std::string(task));
  }
  tasks.advance_to(at(10s));
  EXPECT_EQ(windows.events.size(), 1U) << "the splash stays";
}

TEST(HandoffOrder, BackendReportedByThePageCountsLikeTheShellsOwn) {
  ManualTasks tasks;
  RecordingWindows windows{tasks};
  SetupState state{Clock::time_point{}};
  Handoff handoff{state, tasks, windows, [&] { return tasks.now(); }};
  // No setup hook: the page reports both parties itself.
  EXPECT_EQ(handoff.set_complete("frontend"), std::nullopt);
  // Past the two-second minimum, yet one report alone reveals nothing.
  tasks.advance_to(Clock::time_point{} + 3s);
  EXPECT_TRUE(windows.events.empty());
  EXPECT_EQ(handoff.set_complete("backend"), std::nullopt);
  tasks.advance_to(Clock::time_point{} + 4s);
  ASSERT_FALSE(windows.events.empty());
  // The second report at 3 s reveals at once. "show main" comes first because no setup hook
  // recorded a frameless event.
  EXPECT_EQ(windows.events.front(), (Event{3s, "show main"}));
}

TEST_F(HandoffTest, SplashClosedByTheUserStillRevealsMain) {
  // Taking the label out of the open windows plays the user closing the splash; the expected
  // events then contain no hide or close.
  windows.open.erase("splashscreen");
  handoff.set_complete("frontend");
  tasks.advance_to(at(3s));
  const std::vector<Event> expected{{0ms, "frameless main"}, {2000ms, "show main"}, {2000ms, "focus main"}};
  EXPECT_EQ(windows.events, expected);
}

TEST_F(HandoffTest, SplashClosedDuringTheDelayIsNotClosedTwice) {
  handoff.set_complete("frontend");
  // 2010 ms falls between the hide at 2000 ms and the close due at 2050 ms, so the delayed task
  // must find the splash gone.
  tasks.advance_to(at(2010ms));
  windows.open.erase("splashscreen");
  tasks.advance_to(at(3s));
  EXPECT_EQ(windows.events.back(), (Event{2000ms, "hide splashscreen"}));
}

TEST_F(HandoffTest, PoisonedLockRejectsSetCompleteAndLeavesTheSplash) {
  // An exception leaving the callback poisons the state, and later with_lock calls report failure
  // instead of running theirs.
  EXPECT_THROW(state.with_lock([](auto&, auto) { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
  EXPECT_EQ(handoff.set_complete("frontend"), "poisoned lock: another task failed inside");
  tasks.advance_to(at(10s));
  EXPECT_EQ(windows.events.size(), 1U);
}

// Poisoning happens before the hook here, so backend_ready itself meets the failed lock. The
// frameless event still appears because the hook sets decorations without touching the state.
TEST(HandoffPoison, BackendReadyTaskGivesUpSilentlyOnAPoisonedLock) {
  ManualTasks tasks;
  RecordingWindows windows{tasks};
  SetupState state{Clock::time_point{}};
  Handoff handoff{state, tasks, windows, [&] { return tasks.now(); }};
  EXPECT_THROW(state.with_lock([](auto&, auto) { throw std::logic_error("boom"); }), std::logic_error);
  handoff.run_setup_hook();
  EXPECT_NO_THROW(tasks.advance_to(Clock::time_point{} + 10s));
  EXPECT_EQ(windows.events, (std::vector<Event>{{0ms, "frameless main"}}));
}

}  // namespace
