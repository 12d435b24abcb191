#pragma once
// Answers every command call with "not found", until a real dispatcher is wired in.

#include "host/commands/invoke_target.h"

namespace host::main {

class UnavailableCommands final : public commands::InvokeTarget {
 public:
  void invoke(const commands::Caller&, const std::string& name, const nlohmann::json&,
              commands::Respond respond) override {
    respond(commands::Outcome::failure("Command " + name + " not found"));
  }
};

}  // namespace host::main
