#pragma once
// The threads that run the task commands. A thread is started when a task arrives and none is
// idle, up to a limit; past it tasks queue. Long waits (a card terminal, a printer) occupy one
// thread each, so the limit is generous.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::commands {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads = 32);
  // Runs the tasks still queued, then joins every thread.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);

  // Whether no task is queued or running.
  bool idle() const;

 private:
  void run();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace host::commands
