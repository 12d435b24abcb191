#pragma once
// One exchange with the card-reader bridge program: the request on its standard input, ended by
// closing it; the reply as the first line of its standard output that begins with "{".

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

#include "host/common/result.h"

namespace host::card_reader {

// How a run failed, and whether the request may have reached the terminal.
struct BridgeFailure {
  std::string text;
  bool possibly_sent = false;
};

// The bridge's reply object with its members in the order they came, or the failure.
using BridgeResult = host::Result<nlohmann::ordered_json, BridgeFailure>;

// Waits that bound a run besides its deadline, and the most output kept.
struct BridgeLimits {
  // Once the output is complete, how long the program may take to end before it is killed.
  std::chrono::milliseconds exit_wait{5000};
  // Once the program has ended, how long a process it left behind may keep its output open.
  std::chrono::milliseconds drain_after_exit{1000};
  std::size_t output_cap = 1024 * 1024;
};

// Runs the program once on the calling thread; never throws for anything the program does.
[[nodiscard]] BridgeResult bridge_process_io(const std::filesystem::path& program, std::string_view request,
                                             std::chrono::milliseconds deadline, const BridgeLimits& limits = {});

// The reply within the program's whole output (bytes that are not UTF-8 count as no output).
[[nodiscard]] BridgeResult find_reply(std::string_view output);

}  // namespace host::card_reader
