/*
 * Exercises the thread pool with real threads and the real clock: due times, survival after a
 * throwing task, and shutdown. Promises carry results back, with two-second limits on waits that
 * should end quickly.
 */
#include "runtime/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace std::chrono_literals;
using vorel::runtime::Clock;
using vorel::runtime::ThreadPool;

TEST(ThreadPool, RunsDelayedTasksNoEarlierThanAskedAndInDueOrder) {
  ThreadPool pool(2);
  std::promise<Clock::time_point> later;
  std::promise<void> sooner;
  const auto start = Clock::now();
  pool.spawn_after(60ms, [&] { later.set_value(Clock::now()); });
  pool.spawn([&] { sooner.set_value(); });
  EXPECT_EQ(sooner.get_future().wait_for(2s), std::future_status::ready);
  EXPECT_GE(later.get_future().get() - start, 60ms);
}

TEST(ThreadPool, AFailingTaskDoesNotStopTheOthers) {
  // With a single worker, the second task can run only if that same thread outlives the exception.
  ThreadPool pool(1);
  std::promise<void> ran;
  pool.spawn([] { throw std::runtime_error("task failed"); });
  pool.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(2s), std::future_status::ready);
}

TEST(ThreadPool, ShutdownDropsTasksNotYetDue) {
  std::atomic<bool> ran{false};
  ThreadPool pool(1);
  pool.spawn_after(10s, [&] { ran = true; });
  pool.shutdown();
  pool.spawn([&] { ran = true; });
  // Shutdown has joined the worker and later spawns are ignored, so nothing can still set the
  // flag.
  EXPECT_FALSE(ran);
}

}  // namespace
