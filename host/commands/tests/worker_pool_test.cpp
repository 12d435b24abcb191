/*
 * Tests the worker pool's three promises: tasks that block each other each get a thread up to the
 * limit, tasks past the limit queue and all finish before the pool's destructor returns, and
 * idle() counts queued as well as running tasks. The inner braces end the pool's life, so its
 * destructor joins every thread before the counters are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <optional>

#include "host/commands/worker_pool.h"

namespace host::commands {
namespace {

TEST(WorkerPool, RunsBlockedTasksSideBySide) {
  // Each task waits for all the others to start: this finishes only if they run at once.
  constexpr int kTasks = 8;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    // The limit is exactly kTasks: with one thread fewer, the last task could not start and the
    // spinning tasks would wait forever.
    WorkerPool pool(kTasks);
    for (int i = 0; i < kTasks; ++i)
      pool.post([&] {
        ++started;
        while (started.load() < kTasks) std::this_thread::yield();
        ++finished;
      });
  }
  EXPECT_EQ(finished.load(), kTasks);
}

TEST(WorkerPool, QueuesPastItsLimitAndRunsEverythingBeforeItEnds) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 50; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(WorkerPool, IsIdleOnlyWhenNothingIsQueuedOrRunning) {
  WorkerPool pool(1);
  EXPECT_TRUE(pool.idle());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  pool.post([released] { released.wait(); });
  // With one thread busy, this task stays queued, which is what keeps idle() false after the first
  // task is released.
  pool.post([] {});  // queued behind the blocked one
  EXPECT_FALSE(pool.idle());
  release.set_value();
  // Polls up to 500 × 10 ms = 5 s, because a worker lowers its running count only after the task
  // has returned.
  for (int i = 0; i < 500 && !pool.idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(pool.idle());
}

}  // namespace
}  // namespace host::commands
