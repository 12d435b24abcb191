#include "host/config/permission_set.h"

#include <gtest/gtest.h>

#include <map>

namespace host::config {
namespace {

const PermissionSet kSet = permission_set_for("zimbrel.example");
const CallSite kMain{"main", "main", true};

TEST(PermissionSet, AllowsTheResolvedCommandsOnlyAndDeniesNothingExplicitly) {
  EXPECT_EQ(kSet.allowed.size(), 103u);
  EXPECT_TRUE(kSet.denied.empty());
  EXPECT_TRUE(kSet.plugin_scopes.empty());
  EXPECT_FALSE(kSet.app_commands_checked);
  std::map<std::string, int> per_plugin;
  for (const auto& [key, grants] : kSet.allowed) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    ++per_plugin[key.substr(7, key.find('|') - 7)];
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webview_patterns.empty());
    EXPECT_EQ(grants[0].context, ExecutionContext::local);
  }
  const std::map<std::string, int> expected = {
      {"app", 8},    {"event", 4}, {"http", 5},      {"image", 5},   {"menu", 22},
      {"opener", 1}, {"path", 8},  {"process", 1},   {"resources", 1}, {"tray", 12},
      {"updater", 4}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_plugin, expected);
}

TEST(PermissionSet, NumbersTheScopesOfTheHttpCommandsAndTheOpener) {
  ASSERT_EQ(kSet.scopes.size(), 6u);
  const char* order[] = {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"};
  for (std::uint64_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(kSet.allowed.at(std::string("plugin:http|") + order[n - 1])[0].scope, n);
    const Scope& s = kSet.scopes.at(n);
    ASSERT_EQ(s.allow.size(), 2u);
    EXPECT_EQ(s.allow[0].url, "https://*:*/*");
    EXPECT_EQ(s.allow[1].url, "http://*:*/*");
    EXPECT_TRUE(s.deny.empty());
  }
  EXPECT_EQ(kSet.allowed.at("plugin:opener|open_url")[0].scope, 6u);
  EXPECT_EQ(kSet.scopes.at(6).allow.at(0).url, "https://zimbrel.example/*");
}

TEST(PermissionSet, ChecksTheNameTheWindowAndThePage) {
  struct Case {
    const char* name;
    CallSite site;
    bool allowed;
  };
  const CallSite print{"print-3", "print-3", true};
  const CallSite foreign{"main", "main", false};
  const Case cases[] = {
      {"plugin:window|title", kMain, true},
      {"plugin:window|is_maximized", kMain, true},
      {"plugin:window|set_title", kMain, false},
      {"plugin:window|minimize", kMain, false},
      {"plugin:window|close", kMain, false},
      {"plugin:process|restart", kMain, true},
      {"plugin:process|exit", kMain, false},
      {"plugin:opener|open_url", kMain, true},
      {"plugin:opener|open_path", kMain, false},
      {"plugin:opener|reveal_item_in_dir", kMain, false},
      {"plugin:updater|download_and_install", kMain, true},
      {"plugin:fs|read_file", kMain, false},
      {"plugin:app|version", print, false},
      {"plugin:app|version", foreign, false},
      {"plugin:http|fetch", foreign, false},
      {"plugin:app|version", CallSite{"Main", "Main", true}, false},
      {"plugin:app|version", CallSite{"main2", "main2", true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_command(kSet, c.name, c.site).allowed, c.allowed)
        << c.name << " from " << c.site.window_label << (c.site.local_page ? "" : " (foreign page)");
  }
  EXPECT_EQ(not_allowed_by_acl("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(PermissionSet, GivesAPermittedCommandTheScopesOfItsGrant) {
  const auto fetch = check_command(kSet, "plugin:http|fetch", kMain);
  ASSERT_EQ(fetch.scopes.scopes.size(), 1u);
  EXPECT_TRUE(fetch.scopes.admits("http://192.168.1.20:8080/api/v1/zimbrel/device/ping"));
  EXPECT_TRUE(fetch.scopes.admits("https://shop.example/x?y#z"));
  EXPECT_FALSE(fetch.scopes.admits("ftp://shop.example/"));
  EXPECT_TRUE(check_command(kSet, "plugin:app|version", kMain).scopes.scopes.empty());
  EXPECT_FALSE(CommandScopes{}.admits("https://shop.example/")) << "no scope admits nothing";
}

TEST(AddressMatching, ComparesParsedPartsNotText) {
  struct Case {
    const char* pattern;
    const char* address;
    bool matches;
  };
  const Case cases[] = {
      {"https://zimbrel.example/*", "https://zimbrel.example/", true},
      {"https://zimbrel.example/*", "https://zimbrel.example/desktop/x.apk?v=2#top", true},
      {"https://zimbrel.example/*", "HTTPS://ZIMBREL.example/a", true},
      {"https://zimbrel.example/*", "https://zimbrel.example", true},
      {"https://zimbrel.example/*", "http://zimbrel.example/a", false},
      {"https://zimbrel.example/*", "https://zimbrel.example:443/a", false},
      {"https://zimbrel.example/*", "https://zimbrel.example:8443/a", false},
      {"https://zimbrel.example/*", "https://zimbrel.example.evil.example/a", false},
      {"https://zimbrel.example/*", "https://zimbrel.examplex/a", false},
      {"https://zimbrel.example/*", "https://sub.zimbrel.example/a", false},
      {"https://zimbrel.example/*", "https://zimbrel.example@evil.example/a", false},
      // A browser reads evil.example in these, libcurl zimbrel.example.
      {"https://zimbrel.example/*", "https://evil.example\\@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://evil.example%5C@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://user@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://user:secret@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://:secret@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://@zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://zimbrel.example\\evil.example/", false},
      {"https://zimbrel.example/*", "https://zimbrel.example/a\\b", false},
      {"https://zimbrel.example/*", "https://zimbrel.example/a?to=x@y", true},
      {"http://*:*/*", "http://evil.example\\@shop.local/", false},
      {"http://*:*/*", "http://user:pw@192.168.1.20:8080/api", false},
      {"https://zimbrel.example/*", "https://evil.example/?https://zimbrel.example/", false},
      {"https://zimbrel.example/*", "https://evil.example/https://zimbrel.example/", false},
      {"https://zimbrel.example/*", "mailto:info@zimbrel.example", false},
      {"https://zimbrel.example/*", "tel:+982100000000", false},
      {"https://zimbrel.example/*", "not an address", false},
      {"http://*:*/*", "http://192.168.1.20:8080/api", true},
      {"http://*:*/*", "http://shop.local/", true},
      {"http://*:*/*", "http://[::1]:9/x", true},
      {"http://*:*/*", "https://shop.local/", false},
      {"https://*:*/*", "https://shop.example:8443/a", true},
      {"https://*:*/*", "file:///etc/passwd", false},
      {"https://*:*/*", "https://", false},
      {"https://a.example:8443/api/*", "https://a.example:8443/api/x", true},
      {"https://a.example:8443/api/*", "https://a.example:8443/other", false},
      {"https://a.example:8443/api/*", "https://a.example/api/x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_matches(c.pattern, c.address), c.matches) << c.pattern << " ~ " << c.address;
  }
}

TEST(LabelMatching, IsAGlobOverTheWholeLabel) {
  EXPECT_TRUE(label_matches("main", "main"));
  EXPECT_FALSE(label_matches("main", "main-2"));
  EXPECT_FALSE(label_matches("main", ""));
  EXPECT_TRUE(label_matches("print-*", "print-12"));
  EXPECT_TRUE(label_matches("print-?", "print-1"));
  EXPECT_FALSE(label_matches("print-?", "print-12"));
  EXPECT_TRUE(label_matches("*", ""));
}

}  // namespace
}  // namespace host::config
