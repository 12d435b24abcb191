#pragma once
// How long the machine has been suspended since it booted. Every system keeps two clocks that
// run together while the machine is awake, one of which stands still while it sleeps: on Linux
// CLOCK_BOOTTIME goes on and CLOCK_MONOTONIC stops; on Windows the interrupt time goes on and the
// unbiased interrupt time stops. The time slept is the first less the second. A backend only reads
// the two clocks; the arithmetic lives here, the same on every system.

#include <chrono>
#include <cstdint>
#include <optional>

namespace host::platform {

class SuspendClocks {
 public:
  virtual ~SuspendClocks() = default;
  // The clock that stands still while the machine sleeps, or none when it cannot be read.
  virtual std::optional<std::chrono::nanoseconds> awake_time() const = 0;
  // The clock that goes on while the machine sleeps, from the same start, or none.
  virtual std::optional<std::chrono::nanoseconds> time_since_boot() const = 0;
};

// Whole milliseconds the machine has slept since it booted, or none when a clock cannot be read.
// It only grows while the machine runs: what it grew by between two readings is the time slept
// between them.
std::optional<std::int64_t> slept_since_boot_ms(const SuspendClocks& clocks);

// This system's two clocks (Linux: CLOCK_MONOTONIC and CLOCK_BOOTTIME). Lives as long as the process.
const SuspendClocks& system_suspend_clocks();

}  // namespace host::platform
