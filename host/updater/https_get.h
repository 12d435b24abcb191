#pragma once
// One GET over verified TLS for the updater: https only, redirects included, within a connect
// time limit, an overall or a stall time limit and a size cap. The body goes to a sink piece by
// piece as it arrives.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/result.h"

namespace host::updater {

struct GetLimits {
  std::string ca_file;  // empty: the system's CA store
  std::chrono::milliseconds connect{15000};
  std::optional<std::chrono::milliseconds> total;  // the whole transfer
  std::chrono::seconds stall{60};                  // no byte for this long ends it
  std::uint64_t max_bytes = 0;
};

// Takes one piece of the body and the length the server announced, if any; a failure it gives
// ends the transfer with that reason.
using BodySink = std::function<Status(std::string_view piece, std::optional<std::uint64_t> total)>;

// Succeeds when the whole body reached the sink with a 2xx status. Setting stop ends a transfer
// under way.
Status https_get(const std::string& url, const GetLimits& limits, const BodySink& sink,
                 const std::atomic<bool>& stop);

}  // namespace host::updater
