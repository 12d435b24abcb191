#pragma once
// Reading a command's arguments by name from the JSON object the page sent, with the error texts
// the page sees for a missing or ill-typed argument.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host::commands {

// A failed argument; what() is the whole rejection text:
// "invalid args `KEY` for command `COMMAND`: REASON".
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments of one call. Anything but an object (null, a missing arguments object)
// reads as an object without keys; keys a command does not read are ignored.
class CommandArgs {
 public:
  CommandArgs(const std::string& command, const nlohmann::json& args) : command_(command), args_(args) {}

  // A string; null or a missing key give none.
  std::optional<std::string> optional_text(const std::string& key) const;
  // A string, required.
  std::string text(const std::string& key) const;
  // Any JSON number, integers included, as a 64-bit float; required.
  double number(const std::string& key) const;
  // An array of integers 0 to 255; required.
  std::vector<std::uint8_t> bytes(const std::string& key) const;
  // Any JSON value, null included; required.
  nlohmann::json value(const std::string& key) const;

 private:
  const nlohmann::json& required(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& reason) const;

  const std::string& command_;
  const nlohmann::json& args_;
};

}  // namespace host::commands
