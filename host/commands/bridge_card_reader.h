/*
 * Adapts the dispatcher's CardReader interface to the bridge-program functions. Each sale and
 * probe is passed the BridgeSetup given at construction, which is value-initialized when none is
 * given.
 */
#pragma once
// The card commands over the card-reader bridge program beside the executable.

#include "host/card_reader/card_reader.h"
#include "host/commands/card_reader.h"

namespace host::commands {

class BridgeCardReader final : public CardReader {
 public:
  explicit BridgeCardReader(card_reader::BridgeSetup setup = {}) : setup_(std::move(setup)) {}

  nlohmann::ordered_json sale(const nlohmann::json& payload) override {
    return card_reader::card_reader_sale(payload, setup_);
  }
  nlohmann::ordered_json probe() override { return card_reader::card_reader_probe(setup_); }
  // The sale state is process-wide, so setup_ plays no part here.
  nlohmann::ordered_json sale_state(const std::optional<std::string>& forget) override {
    return card_reader::card_reader_sale_state(forget);
  }

 private:
  card_reader::BridgeSetup setup_;
};

}  // namespace host::commands
