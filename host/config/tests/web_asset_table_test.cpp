#include "host/config/web_asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixture_assets.h"

namespace host::config {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

WebAssetTable fixture() { return WebAssetTable(generated::fixture_assets()); }

TEST(WebAssetTable, BaseAddressAndRoutePathsServeTheStartPage) {
  const std::string start = read_file(SORMELIN_FIXTURE_DIR "/index.html");
  for (const char* path : {"", "/", "/index.html", "/sales/12", "/help", "/sales/12?tab=2", "/x/"}) {
    SCOPED_TRACE(path);
    const auto served = fixture().resolve(path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->key, "/index.html");
    EXPECT_EQ(served->mime, "text/html");
    EXPECT_TRUE(served->is_html());
    EXPECT_EQ(served->body, start);
  }
}

TEST(WebAssetTable, TriesThePathThenHtmlThenFolderIndex) {
  EXPECT_EQ(fixture().resolve("/docs")->key, "/docs/index.html");
  EXPECT_EQ(fixture().resolve("/docs/")->key, "/docs/index.html");
  EXPECT_EQ(fixture().resolve("/main-ABCD1234.js")->key, "/main-ABCD1234.js");
}

TEST(WebAssetTable, FontDecompressesByteEqualToItsSource) {
  const auto served = fixture().resolve("/fonts/Vazirmatn-Regular.woff2");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->mime, "font/woff2");
  EXPECT_EQ(served->body, read_file(SORMELIN_TEST_FONT));
  EXPECT_GT(served->body.size(), 10000u);
}

TEST(WebAssetTable, IdenticalFilesShareOneStream) {
  const auto table = fixture();
  const auto* a = table.find("/worker-basic.min.js");
  const auto* b = table.find("/safety-worker.js");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->data, b->data);
  EXPECT_EQ(table.resolve("/worker-basic.min.js")->body, table.resolve("/safety-worker.js")->body);
  EXPECT_EQ(table.resolve("/safety-worker.js")->body, read_file(SORMELIN_FIXTURE_DIR "/worker.js"));
}

TEST(WebAssetTable, LookupIsByExactKey) {
  EXPECT_EQ(fixture().find("/INDEX.html"), nullptr);
  EXPECT_EQ(fixture().find("index.html"), nullptr);
  EXPECT_NE(fixture().find("/index.html"), nullptr);
}

TEST(WebAssetTable, WithoutAStartPageNothingResolves) {
  EXPECT_FALSE(WebAssetTable().resolve("/"));
}

TEST(WebAssetTable, DamagedStreamIsNotServed) {
  static const unsigned char junk[] = {0xff, 0xfe, 0xfd, 0x00};
  const EmbeddedAsset entries[] = {{"/index.html", junk, sizeof junk, 100}};
  EXPECT_FALSE(WebAssetTable(entries).resolve("/"));
}

TEST(MimeType, FromTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/main-ABCD1234.js", "text/javascript"},
      {"/styles-XYZ.css", "text/css"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/ngsw.json", "application/json"},
      {"/icons/icon-72x72.png", "image/png"},
      {"/images/sor.svg", "image/svg+xml"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/Vazirmatn-Bold.woff2", "font/woff2"},
      {"/IMAGE.PNG", "image/png"},
      {"/data.bin7", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream"},
  };
  for (const auto& [key, mime] : cases) EXPECT_EQ(mime_type_for(key), mime) << key;
  EXPECT_EQ(fixture().resolve("/data.bin7")->mime, "application/octet-stream");
}

}  // namespace
}  // namespace host::config
