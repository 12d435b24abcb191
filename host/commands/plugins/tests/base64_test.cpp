/*
 * Checks that base64_decode inverts base64_encode for every length from 0 to 299 over varied
 * bytes, that padding comes out as expected, and that decoding refuses malformed or padded-wrong
 * text.
 */
#include "host/commands/plugins/base64.h"

#include <gtest/gtest.h>

namespace host::commands {
namespace {

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << "length " << bytes.size();
    bytes += static_cast<char>((i * 37) & 255);
  }
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  EXPECT_EQ(base64_encode("abc"), "YWJj");
}

TEST(Base64, RefusesWhatIsNotBase64) {
  for (const char* text : {"YWI", "YW=I", "Y===", "YW!j", "YWJj\n"}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace
}  // namespace host::commands
