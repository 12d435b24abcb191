/*
 * Checks that channel_id reads the integer under "channel" and yields nullopt for a negative id, a
 * bare string or null. It also checks that channel_message_script wraps a message in a guarded
 * deliver call written in pure ASCII.
 */
#include "host/commands/plugins/channel.h"

#include <gtest/gtest.h>

namespace host::commands {
namespace {

TEST(Channel, ReadsTheIdOfAChannelArgument) {
  EXPECT_EQ(channel_id(nlohmann::json{{"channel", 7}}), 7u);
  EXPECT_EQ(channel_id(nlohmann::json{{"channel", -1}}), std::nullopt);
  EXPECT_EQ(channel_id(nlohmann::json("7")), std::nullopt);
  EXPECT_EQ(channel_id(nullptr), std::nullopt);
}

TEST(Channel, DeliversAMessageAsAnAsciiScript) {
  const nlohmann::json message{{"event", "Progress"}, {"note", "نسخه\u2028</script>"}};
  const std::string script = channel_message_script(3, message);
  EXPECT_EQ(script.rfind("window.__SORMELIN_CHANNELS__ && window.__SORMELIN_CHANNELS__.deliver(3, {", 0), 0u);
  // Every byte stays below 0x80, so the Persian text and the U+2028 separator must have come out
  // as escapes.
  for (unsigned char c : script) EXPECT_LT(c, 0x80);
  EXPECT_NE(script.find("\\u2028"), std::string::npos);
}

}  // namespace
}  // namespace host::commands
