#include "host/platform/suspend_clocks.h"

namespace host::platform {

std::optional<std::int64_t> slept_since_boot_ms(const SuspendClocks& clocks) {
  // The clock that stops in sleep is read first: the moment between the two readings then adds to
  // the figure rather than taking from it, so a machine that never slept reads 0, not less.
  auto awake = clocks.awake_time();
  if (!awake) return std::nullopt;
  auto since_boot = clocks.time_since_boot();
  if (!since_boot) return std::nullopt;
  auto slept = std::chrono::floor<std::chrono::milliseconds>(*since_boot - *awake).count();
  return slept < 0 ? 0 : slept;
}

}  // namespace host::platform
