#pragma once
// The host's one piece of printing state: the HTML print jobs that wait for their page's height.
// Created once at start and kept for the life of the process.

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>

namespace host::printing {

// Carries a print page's rendered height (CSS pixels) to the job that waits on the matching
// std::future<double>. Dropping it unsent makes the wait end with std::future_error.
using HeightSender = std::promise<double>;

class PrintJobs {
 public:
  // The number of the next job: 0 for the first call after start, then 1, 2, ...
  std::uint64_t next_job_number() { return counter_.fetch_add(1); }

  // The label of the print window of a job: "print-" and the job number.
  static std::string label_for(std::uint64_t job_number) {
    return "print-" + std::to_string(job_number);
  }

  // The pending map, guarded by mutex(); hold the lock for every access and never across a wait.
  std::mutex& mutex() { return mutex_; }
  std::unordered_map<std::string, HeightSender>& pending() { return pending_; }

 private:
  std::atomic<std::uint64_t> counter_{0};
  std::mutex mutex_;
  std::unordered_map<std::string, HeightSender> pending_;
};

}  // namespace host::printing
