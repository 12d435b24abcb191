// The Linux clocks of the time slept: CLOCK_MONOTONIC stands still while the machine is suspended,
// CLOCK_BOOTTIME counts the suspension as well; both start at boot.

#include <time.h>

#include "host/platform/suspend_clocks.h"

namespace host::platform {
namespace {

std::optional<std::chrono::nanoseconds> read_clock(clockid_t id) {
  timespec now{};
  if (clock_gettime(id, &now) != 0) return std::nullopt;
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class LinuxSuspendClocks final : public SuspendClocks {
 public:
  std::optional<std::chrono::nanoseconds> awake_time() const override { return read_clock(CLOCK_MONOTONIC); }
  std::optional<std::chrono::nanoseconds> time_since_boot() const override { return read_clock(CLOCK_BOOTTIME); }
};

}  // namespace

const SuspendClocks& system_suspend_clocks() {
  static const LinuxSuspendClocks clocks;
  return clocks;
}

}  // namespace host::platform
