#include "host/platform/suspend_clocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace host::platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Two clocks that answer what the test sets and note the order they were read in.
class FakeClocks final : public SuspendClocks {
 public:
  FakeClocks(std::optional<nanoseconds> awake, std::optional<nanoseconds> since_boot)
      : awake_(awake), since_boot_(since_boot) {}
  std::optional<nanoseconds> awake_time() const override {
    reads.push_back("awake");
    return awake_;
  }
  std::optional<nanoseconds> time_since_boot() const override {
    reads.push_back("since boot");
    return since_boot_;
  }
  mutable std::vector<std::string> reads;

 private:
  std::optional<nanoseconds> awake_;
  std::optional<nanoseconds> since_boot_;
};

TEST(SuspendClocks, TheTimeSleptIsTheClockThatGoesOnLessTheOneThatStops) {
  struct Case {
    const char* what;
    std::optional<nanoseconds> awake;
    std::optional<nanoseconds> since_boot;
    std::optional<std::int64_t> slept_ms;
  };
  const Case cases[] = {
      {"never slept", 3600s, 3600s, 0},
      {"slept eight hours", 3600s, 3600s + 8h, 8 * 3600 * 1000},
      {"part of a millisecond is not counted", 5s, 5s + 1999us, 1},
      // Readings a backend took out of order cross by a moment: nothing was slept.
      {"the clock that stops reads later", 5s + 40us, 5s, 0},
      {"the clock that stops cannot be read", std::nullopt, 5s, std::nullopt},
      {"the clock that goes on cannot be read", 5s, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeClocks clocks(c.awake, c.since_boot);
    EXPECT_EQ(slept_since_boot_ms(clocks), c.slept_ms) << c.what;
  }
}

TEST(SuspendClocks, TheClockThatStopsInSleepIsReadFirst) {
  FakeClocks clocks(1s, 2s);
  (void)slept_since_boot_ms(clocks);
  EXPECT_EQ(clocks.reads, (std::vector<std::string>{"awake", "since boot"}));
}

// The kernel's uptime (counted with the time suspended) less the steady clock (without it) is the
// time slept, to the hundredth of a second uptime is written in.
TEST(SuspendClocks, ThisSystemsReadingMatchesTheKernelsUptime) {
  const auto& clocks = system_suspend_clocks();
  auto first = slept_since_boot_ms(clocks);
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(*first, 0);

  double uptime_s = 0;
  std::ifstream("/proc/uptime") >> uptime_s;
  ASSERT_GT(uptime_s, 0);
  auto awake_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  auto slept_by_uptime = static_cast<std::int64_t>(uptime_s * 1000) - awake_ms;
  EXPECT_NEAR(static_cast<double>(*first), static_cast<double>(slept_by_uptime), 50.0);

  auto second = slept_since_boot_ms(clocks);
  ASSERT_TRUE(second.has_value());
  EXPECT_GE(*second, *first);
}

}  // namespace
}  // namespace host::platform
