#include "host/platform/stopped_page.h"

#include <gtest/gtest.h>

namespace host::platform {
namespace {

std::string link_of(const std::string& html) {
  const auto start = html.find("href=\"");
  if (start == std::string::npos) return {};
  // 6 is the length of href=", so the link starts just after the opening quote; only the first
  // href is read.
  const auto from = start + 6;
  return html.substr(from, html.find('"', from) - from);
}

TEST(StoppedPage, LinksBackOnlyToTheAppsOwnPages) {
  struct Case {
    const char* what;
    const char* stopped;
    const char* link;
  };
  const Case cases[] = {
      {"a page of the app", "app://localhost/sale?tab=2", "app://localhost/sale?tab=2"},
      {"quotes and markup are escaped", "app://localhost/x\"><script>", "app://localhost/x&quot;&gt;&lt;script&gt;"},
      {"a foreign page", "https://zimbrel.example/", "app://localhost/"},
      {"the stopped page itself", kStoppedPageUri, "app://localhost/"},
      {"no address", "", "app://localhost/"},
  };
  for (const auto& c : cases) EXPECT_EQ(link_of(stopped_page_html(c.stopped)), c.link) << c.what;
}

TEST(StoppedPage, RunsNoScript) {
  const std::string html = stopped_page_html("app://localhost/sale");
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("باز کردن دوباره"), std::string::npos);
}

}  // namespace
}  // namespace host::platform
