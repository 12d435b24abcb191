#pragma once
// The card commands. The sale and the probe each run the card-reader bridge program once and
// always answer a JSON object with a text `outcome`: the bridge's own reply as it came (members in
// their order), or {outcome, message} made here. Both block the calling thread for the whole run;
// call them from a worker thread. The sale state answers at once what the host knows of sales.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/card_reader/bridge_run.h"

namespace host::card_reader {

// `pos-bridge/SormelinPosBridge` beside the running executable; empty when that is unknown.
[[nodiscard]] std::filesystem::path default_bridge_program();

struct BridgeSetup {
  std::filesystem::path program = default_bridge_program();
  // When set, replaces the deadline a sale takes from its payload (tests keep hangs short).
  std::optional<std::chrono::milliseconds> sale_deadline;
  std::chrono::milliseconds probe_deadline{20000};
  BridgeLimits limits;
};

// `payload` is handed to the bridge with `command` = "sale". A second sale while one runs answers
// "notSent" at once and starts nothing.
[[nodiscard]] nlohmann::ordered_json card_reader_sale(const nlohmann::json& payload, const BridgeSetup& setup = {});
// Asks the bridge to check the terminal; runs also while a sale runs.
[[nodiscard]] nlohmann::ordered_json card_reader_probe(const BridgeSetup& setup = {});

// The order id of the sale running now and the answers of ended sales that no page has said it
// stored (see SaleState::read); forgets the answer kept under `forget` first. Answers at once.
[[nodiscard]] nlohmann::ordered_json card_reader_sale_state(const std::optional<std::string>& forget);

// Whether a sale is running its bridge program now (one flag for the whole process).
[[nodiscard]] bool card_reader_busy();

// How long a sale waits for the bridge: settings.timeoutMs when it is a non-negative integer
// (else 120000), clamped to 10000..600000, plus 30000 for the program itself.
[[nodiscard]] std::chrono::milliseconds sale_deadline(const nlohmann::json& payload);

// The answer the host makes itself: exactly {outcome, message}.
[[nodiscard]] nlohmann::ordered_json outcome_object(std::string_view outcome, std::string_view message);

// Locates the program and runs it once with the request printed as compact JSON with sorted keys.
[[nodiscard]] BridgeResult run_bridge(const nlohmann::json& request, std::chrono::milliseconds deadline,
                                      const BridgeSetup& setup);

}  // namespace host::card_reader
