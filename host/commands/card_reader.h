#pragma once
// What the dispatcher needs of the card reader. The card-reader module implements it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host::commands {

class CardReader {
 public:
  virtual ~CardReader() = default;
  // Sale and probe run on a worker thread and may block until the terminal answers. They never
  // fail: every failure is an answer object with a string `outcome` (and a `message`). A reply
  // object from the bridge program is answered as it came, members in their order.
  virtual nlohmann::ordered_json sale(const nlohmann::json& payload) = 0;
  virtual nlohmann::ordered_json probe() = 0;
  // What the host knows of card sales: the running sale's order id and the answers of ended
  // sales, after forgetting the one kept under `forget`. Answers at once, on any thread.
  virtual nlohmann::ordered_json sale_state(const std::optional<std::string>& forget) = 0;
};

}  // namespace host::commands
