#pragma once
// What the host knows of card sales beyond the call that started them: the order id of the sale
// whose bridge runs now, and the answers of the sales that ended, each under its order id. A page
// that went away while the terminal was asked (a reload, a crashed web process) never gets the
// sale's answer through its call; the page that starts next reads it here instead, and says when
// it has stored it. The page that did get the answer says so too, so a stored answer is not read
// again.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace host::card_reader {

class SaleState {
 public:
  // Answers are kept in memory only, for the life of the process; the oldest goes past this many.
  static constexpr std::size_t kKeptAnswers = 16;

  // A sale started its bridge; `order_id` is its payload's order id, or none.
  void started(std::optional<std::string> order_id);
  // The running sale has its answer: it no longer runs, and the answer is kept under its order id
  // (an answer of a sale without one could be matched to nothing and is not kept).
  void ended(const nlohmann::ordered_json& answer);

  // First forgets the answer kept under `forget` (a page stored it), then tells the state:
  // {"outcome": "running" or "idle", "orderId": the running sale's order id or null,
  //  "answers": [{"orderId", "answer"}, ...] oldest first}.
  // Reading alone forgets nothing: a page that read an answer but ended before it stored it
  // leaves it for the next page.
  nlohmann::ordered_json read(const std::optional<std::string>& forget = std::nullopt);

 private:
  std::mutex mutex_;
  bool running_ = false;
  std::optional<std::string> running_order_;
  std::deque<std::pair<std::string, nlohmann::ordered_json>> kept_;
};

// The process's one state, beside the one busy flag of the card sales.
SaleState& sale_state();

// The payload's order id ("/request/orderId"), when it is a text that is not empty.
std::optional<std::string> sale_order_id(const nlohmann::json& payload);

}  // namespace host::card_reader
