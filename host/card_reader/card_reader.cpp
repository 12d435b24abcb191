#include "host/card_reader/card_reader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <system_error>

#include "host/card_reader/messages.h"
#include "host/card_reader/sale_state.h"
#include "host/platform/executable_path.h"

namespace host::card_reader {
namespace {

using std::chrono::milliseconds;
using nlohmann::json;
using nlohmann::ordered_json;

std::atomic<bool> card_busy{false};

// Clears the busy flag on every way out of a sale, exceptions included.
struct BusyRelease {
  ~BusyRelease() { card_busy.exchange(false); }
};

std::string uncertain_message(std::string_view failure) {
  return std::string(messages::kUncertainBefore).append(failure).append(messages::kUncertainAfter);
}

}  // namespace

std::filesystem::path default_bridge_program() {
  const auto& executable = platform::executable_path();
  if (!executable.has_parent_path()) return {};
  return executable.parent_path() / "pos-bridge" / "SormelinPosBridge";
}

bool card_reader_busy() { return card_busy.load(); }

ordered_json card_reader_sale_state(const std::optional<std::string>& forget) { return sale_state().read(forget); }

milliseconds sale_deadline(const json& payload) {
  std::int64_t wait = 120000;
  if (payload.is_object()) {
    const auto settings = payload.find("settings");
    if (settings != payload.end() && settings->is_object()) {
      const auto timeout = settings->find("timeoutMs");
      // Only whole JSON numbers count: a fraction, an exponent, a sign or a text falls back.
      if (timeout != settings->end()) {
        if (timeout->is_number_unsigned()) {
          wait = static_cast<std::int64_t>(std::min<std::uint64_t>(timeout->get<std::uint64_t>(), 600000));
        } else if (timeout->is_number_integer() && timeout->get<std::int64_t>() >= 0) {
          wait = timeout->get<std::int64_t>();
        }
      }
    }
  }
  return milliseconds(std::clamp<std::int64_t>(wait, 10000, 600000) + 30000);
}

ordered_json outcome_object(std::string_view outcome, std::string_view message) {
  return ordered_json{{"outcome", outcome}, {"message", message}};
}

BridgeResult run_bridge(const json& request, milliseconds deadline, const BridgeSetup& setup) {
  std::error_code error;
  if (setup.program.empty() || !std::filesystem::is_regular_file(setup.program, error)) {
    return host::fail(BridgeFailure{messages::kBridgeMissing, false});
  }
  std::string text;
  try {
    text = request.dump();
  } catch (const json::type_error&) {  // a text that is not UTF-8 cannot be written as JSON
    return host::fail(BridgeFailure{messages::kInvalidRequest, false});
  }
  return bridge_process_io(setup.program, text, deadline, setup.limits);
}

namespace {

// The sale itself, once the busy flag is taken: every failure becomes an answer.
ordered_json run_sale(const json& payload, const BridgeSetup& setup) {
  try {
    const milliseconds deadline = setup.sale_deadline.value_or(sale_deadline(payload));
    json request = payload.is_null() ? json::object() : payload;
    request["command"] = "sale";

    auto result = run_bridge(request, deadline, setup);
    if (result.ok()) return std::move(result).value();
    const auto& failure = result.error();
    if (failure.possibly_sent) return outcome_object("uncertain", uncertain_message(failure.text));
    return outcome_object("notSent", failure.text);
  } catch (const std::exception& e) {
    return outcome_object("uncertain", uncertain_message(e.what()));
  } catch (...) {
    return outcome_object("uncertain", uncertain_message(messages::kUnexpectedFailure));
  }
}

}  // namespace

ordered_json card_reader_sale(const json& payload, const BridgeSetup& setup) {
  if (card_busy.exchange(true)) return outcome_object("notSent", messages::kBusy);
  BusyRelease release;
  if (!payload.is_object() && !payload.is_null()) return outcome_object("notSent", messages::kInvalidRequest);
  // From here on the terminal may be asked: the sale's answer outlives the page that asked for it.
  // The state says "running" before the bridge starts and keeps the answer before the busy flag
  // is released, so a page reading it meanwhile never finds the sale in neither.
  SaleState& state = sale_state();
  state.started(sale_order_id(payload));
  ordered_json answer = run_sale(payload, setup);
  state.ended(answer);
  return answer;
}

ordered_json card_reader_probe(const BridgeSetup& setup) {
  try {
    auto result = run_bridge(json{{"command", "probe"}}, setup.probe_deadline, setup);
    if (result.ok()) return std::move(result).value();
    return outcome_object("notSent", result.error().text);
  } catch (const std::exception& e) {
    return outcome_object("notSent", e.what());
  } catch (...) {
    return outcome_object("notSent", messages::kUnexpectedFailure);
  }
}

}  // namespace host::card_reader
