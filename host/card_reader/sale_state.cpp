/*
 * Keeps the running flag, the running order id and the kept answers under one mutex, so started,
 * ended and read on different threads each see them whole. ended moves the running order's answer
 * into kept_, replacing an earlier one under the same id and dropping the oldest past
 * kKeptAnswers; read returns a fresh JSON copy.
 */
#include "host/card_reader/sale_state.h"

#include <algorithm>

namespace host::card_reader {

using nlohmann::json;
using nlohmann::ordered_json;

void SaleState::started(std::optional<std::string> order_id) {
  std::lock_guard lock(mutex_);
  running_ = true;
  running_order_ = std::move(order_id);
}

void SaleState::ended(const ordered_json& answer) {
  std::lock_guard lock(mutex_);
  running_ = false;
  std::optional<std::string> order = std::move(running_order_);
  // Moving out of an optional leaves it holding an empty string, so it is reset to hold none.
  running_order_.reset();
  if (!order) return;
  // One answer per order id: a page sends each attempt under an id of its own.
  std::erase_if(kept_, [&](const auto& entry) { return entry.first == *order; });
  kept_.emplace_back(std::move(*order), answer);
  while (kept_.size() > kKeptAnswers) kept_.pop_front();
}

ordered_json SaleState::read(const std::optional<std::string>& forget) {
  std::lock_guard lock(mutex_);
  if (forget) std::erase_if(kept_, [&](const auto& entry) { return entry.first == *forget; });
  ordered_json answers = ordered_json::array();
  for (const auto& [order, answer] : kept_) answers.push_back(ordered_json{{"orderId", order}, {"answer", answer}});
  ordered_json state;
  state["outcome"] = running_ ? "running" : "idle";
  state["orderId"] = running_ && running_order_ ? ordered_json(*running_order_) : ordered_json(nullptr);
  state["answers"] = std::move(answers);
  return state;
}

SaleState& sale_state() {
  static SaleState state;
  return state;
}

std::optional<std::string> sale_order_id(const json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto request = payload.find("request");
  if (request == payload.end() || !request->is_object()) return std::nullopt;
  const auto order = request->find("orderId");
  if (order == request->end() || !order->is_string() || order->get_ref<const std::string&>().empty()) return std::nullopt;
  return order->get<std::string>();
}

}  // namespace host::card_reader
