#pragma once
// Host-to-page channel messages. The page passes a channel to a command as {"channel": id};
// the host delivers each message by running the script this makes in the page (through
// platform::Shell::run_in_page), which hands it to the channel's onmessage.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host::commands {

// The channel id of a command argument {"channel": id}, or none.
inline std::optional<std::uint64_t> channel_id(const nlohmann::json& arg) {
  if (!arg.is_object() || !arg.contains("channel")) return std::nullopt;
  const nlohmann::json& id = arg["channel"];
  if (!id.is_number_integer() || id.get<std::int64_t>() < 0) return std::nullopt;
  return id.get<std::uint64_t>();
}

// The script that delivers one message to the page's channel.
inline std::string channel_message_script(std::uint64_t channel, const nlohmann::json& message) {
  // ASCII-only JSON is a valid script expression whatever the message holds.
  return "window.__SORMELIN_CHANNELS__ && window.__SORMELIN_CHANNELS__.deliver(" +
         std::to_string(channel) + ", " + message.dump(-1, ' ', true) + ");";
}

}  // namespace host::commands
