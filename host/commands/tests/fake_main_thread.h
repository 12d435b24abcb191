#pragma once
// The main thread in tests: posted tasks queue until the test runs them on its own thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "host/platform/main_thread.h"

namespace host::commands::testing {

class FakeMainThread : public platform::MainThread {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }

  // Runs the queued tasks, waiting up to `timeout` for at least `at_least` of them to arrive.
  // Returns how many ran.
  std::size_t run_posted(std::size_t at_least = 0, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::deque<std::function<void()>> ready;
    {
      std::unique_lock lock(mutex_);
      posted_.wait_for(lock, timeout, [&] { return tasks_.size() >= at_least; });
      ready.swap(tasks_);
    }
    for (auto& t : ready) t();
    return ready.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace host::commands::testing
