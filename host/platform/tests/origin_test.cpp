/*
 * Table-tests origin_of and is_app_origin. The origin is the lower-cased scheme and host plus any
 * port, with user info, path, query and fragment dropped, and it is "null" for addresses without a
 * host, such as about:, data:, relative or empty ones.
 */
#include "host/platform/origin.h"

#include <gtest/gtest.h>

namespace host::platform {
namespace {

TEST(Origin, OfPageAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"app://localhost/index.html", "app://localhost"},
      {"app://localhost", "app://localhost"},
      {"APP://LocalHost/sales/12?x=1#y", "app://localhost"},
      {"app://localhost?q", "app://localhost"},
      {"https://shop.example:8443/api", "https://shop.example:8443"},
      {"app://evil@localhost/", "app://localhost"},
      {"app://localhost.evil.example/", "app://localhost.evil.example"},
      {"app://localhost:8080/", "app://localhost:8080"},
      {"about:blank", "null"},
      {"data:text/html,<p>x", "null"},
      {"", "null"},
      {"/relative/path", "null"},
      {"app:///index.html", "null"},
  };
  for (const auto& [uri, origin] : cases) EXPECT_EQ(origin_of(uri), origin) << uri;
}

// A host that only begins with localhost, or localhost under another scheme, is not the app's
// origin.
TEST(Origin, OnlyTheAppsOwnOriginCounts) {
  EXPECT_TRUE(is_app_origin("app://localhost/help"));
  EXPECT_FALSE(is_app_origin("http://localhost/"));
  EXPECT_FALSE(is_app_origin("app://localhost.evil.example/"));
  EXPECT_FALSE(is_app_origin("about:blank"));
}

}  // namespace
}  // namespace host::platform
