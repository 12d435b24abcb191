/*
 * Reads typed arguments out of a command's JSON object and turns every missing or ill-typed one
 * into an ArgError. The error text names the key, the command and the reason. Each typed reader
 * goes through required, which treats a non-object argument set as having no keys, and through
 * fail, which always throws. CommandArgs holds references to the command name and the arguments,
 * so both must outlive it.
 */
#include "host/commands/command_args.h"

namespace host::commands {
namespace {

// The JSON reader's description of a value that has the wrong type.
std::string describe(const nlohmann::json& v) {
  // Numbers and booleans are quoted in backticks, strings keep the quotes dump gives them, and
  // arrays and objects give only their kind. For example, 3.5 reads as floating point `3.5`.
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const nlohmann::json& v, const std::string& expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}

}  // namespace

void CommandArgs::fail(const std::string& key, const std::string& reason) const {
  throw ArgError("invalid args `" + key + "` for command `" + command_ + "`: " + reason);
}

const nlohmann::json& CommandArgs::required(const std::string& key) const {
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return *it;
  }
  // fail never returns, so control cannot fall off the end of this function. The reason repeats
  // the command and key that the prefix already names.
  fail(key, "command " + command_ + " missing required key " + key);
}

std::optional<std::string> CommandArgs::optional_text(const std::string& key) const {
  if (!args_.is_object()) return std::nullopt;
  auto it = args_.find(key);
  // Null counts the same as a missing key, so only a present non-string value is an error.
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(key, invalid_type(*it, "a string"));
  return it->get<std::string>();
}

std::string CommandArgs::text(const std::string& key) const {
  const auto& v = required(key);
  if (!v.is_string()) fail(key, invalid_type(v, "a string"));
  return v.get<std::string>();
}

double CommandArgs::number(const std::string& key) const {
  const auto& v = required(key);
  // Any integer passes and is converted to a double; for example, 7 reads as 7.0.
  if (!v.is_number()) fail(key, invalid_type(v, "f64"));
  return v.get<double>();
}

std::vector<std::uint8_t> CommandArgs::bytes(const std::string& key) const {
  const auto& v = required(key);
  if (!v.is_array()) fail(key, invalid_type(v, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // nlohmann stores non-negative integers as unsigned and negative ones as signed, so both
    // branches are needed. For example, 300 fails as out of range, -1 fails in the signed branch,
    // and 1.0 is a float, so it fails as the wrong type.
    if (e.is_number_unsigned()) {
      auto n = e.get<std::uint64_t>();
      if (n > 255) fail(key, "invalid value: integer `" + e.dump() + "`, expected u8");
      out.push_back(static_cast<std::uint8_t>(n));
    } else if (e.is_number_integer()) {
      auto n = e.get<std::int64_t>();
      if (n < 0 || n > 255) fail(key, "invalid value: integer `" + e.dump() + "`, expected u8");
      out.push_back(static_cast<std::uint8_t>(n));
    } else {
      fail(key, invalid_type(e, "u8"));
    }
  }
  return out;
}

nlohmann::json CommandArgs::value(const std::string& key) const { return required(key); }

}  // namespace host::commands
