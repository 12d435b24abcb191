/*
 * Tests that print_ready hands a height to the pending job stored under a window label and removes
 * that entry, that calls for other labels or repeated calls leave results alone, that
 * remove_print_job and deliver_print_height each take effect only once, and that job labels count
 * up from "print-0". Each test fills PrintJobs through register_job and reads pending() only while
 * holding jobs.mutex().
 */
#include <gtest/gtest.h>

#include <chrono>

#include "host/printing/print_jobs.h"
#include "host/printing/print_ready.h"

namespace host::printing {
namespace {

using namespace std::chrono_literals;

// The sender goes into pending() under the label while the caller keeps the matching future, so a
// test sees a delivery as that future turning ready.
std::future<double> register_job(PrintJobs& jobs, const std::string& label) {
  HeightSender sender;
  auto height = sender.get_future();
  std::lock_guard lock(jobs.mutex());
  jobs.pending()[label] = std::move(sender);
  return height;
}

TEST(PrintReady, HandsTheHeightToItsOwnJobExactlyOnce) {
  PrintJobs jobs;
  auto first = register_job(jobs, "print-0");
  auto second = register_job(jobs, "print-1");

  print_ready(jobs, "print-1", 480);
  print_ready(jobs, "print-1", 999);  // a second call from the same window changes nothing
  print_ready(jobs, "main", 1);       // no job waits for the main window

  ASSERT_EQ(second.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(second.get(), 480);
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  // pending() is read under the same mutex that register_job holds while writing it.
  std::lock_guard lock(jobs.mutex());
  EXPECT_EQ(jobs.pending().size(), 1u);
  EXPECT_TRUE(jobs.pending().count("print-0"));
}

TEST(PrintReady, AJobThatStoppedWaitingIsHarmless) {
  PrintJobs jobs;
  // The entry is still expected to be removed even though nothing reads its future.
  register_job(jobs, "print-0");  // the future is dropped: the job gave up
  print_ready(jobs, "print-0", 480);
  std::lock_guard lock(jobs.mutex());
  EXPECT_TRUE(jobs.pending().empty());
}

TEST(PrintReady, RemovingAJobGivesItsSenderOnce) {
  PrintJobs jobs;
  auto height = register_job(jobs, "print-0");
  std::optional<HeightSender> sender;
  {
    std::lock_guard lock(jobs.mutex());
    sender = remove_print_job(jobs.pending(), "print-0");
    // The entry is already gone after the first removal, so the second gives an empty optional.
    EXPECT_FALSE(remove_print_job(jobs.pending(), "print-0"));
  }
  ASSERT_TRUE(sender);
  deliver_print_height(*sender, 12.5);
  deliver_print_height(*sender, 99);  // already sent: ignored
  EXPECT_EQ(height.get(), 12.5);
}

TEST(PrintJobsTest, LabelsNumberJobsFromZero) {
  PrintJobs jobs;
  EXPECT_EQ(PrintJobs::label_for(jobs.next_job_number()), "print-0");
  EXPECT_EQ(PrintJobs::label_for(jobs.next_job_number()), "print-1");
}

}  // namespace
}  // namespace host::printing
