#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

}  // namespace
}  // namespace host::commands
