#include "host/config/app_configuration.h"

#include <gtest/gtest.h>

#include "fixture_assets.h"
#include "host/config/app_context.h"
#include "host/config/content_security_policy.h"

namespace host::config {
namespace {

TEST(ContentSecurityPolicy, IsTheConfiguredText) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ipc: "
            "ipc://localhost");
  EXPECT_EQ(app_configuration().security.content_security_policy, content_security_policy());
  EXPECT_EQ(app_configuration().security.frozen_directives, std::vector<std::string>{"style-src"});
}

TEST(WindowSettings, MainIsTheOnlyWindowWithItsSizesAndTitle) {
  const auto& config = app_configuration();
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings* main = find_window(config, "main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "زیمبرل سورملین");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->width, 1366);
  EXPECT_EQ(main->height, 768);
  EXPECT_EQ(main->min_width, 1024);
  EXPECT_EQ(main->min_height, 640);
  EXPECT_TRUE(main->centered);
  EXPECT_TRUE(main->maximized);
  EXPECT_TRUE(main->resizable && main->decorations && main->visible && main->focus);
  EXPECT_FALSE(main->zoom_hotkeys);
  EXPECT_EQ(find_window(config, "print-0"), nullptr);
}

TEST(AppConfiguration, IdentityPackageAndUpdates) {
  const auto& config = app_configuration();
  EXPECT_EQ(config.product_name, "Sormelin POS");
  EXPECT_EQ(config.version, "1.1.6");
  const PackageDetails package = package_details(config);
  EXPECT_EQ(package.name, "Sormelin POS");
  EXPECT_EQ(package.version, (Version{1, 1, 6}));
  EXPECT_EQ(package.version.text(), "1.1.6");
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "Sormelin zimbrel desktop app");
  EXPECT_EQ(package.package_name, config.executable_name);

  ASSERT_EQ(config.updater.endpoints.size(), 1u);
  EXPECT_EQ(config.updater.endpoints[0], "https://" + vendor_server_host() + "/desktop/latest.json");
  EXPECT_EQ(config.updater.pubkey.size(), 152u);
  EXPECT_EQ(config.updater.windows_install_mode, "passive");
}

TEST(AppContext, CarriesTheAssetsAndTheIconDecodedFromTheFavicon) {
  const AppContext context = build_app_context(WebAssetTable(generated::fixture_assets()));
  EXPECT_EQ(context.package.version, (Version{1, 1, 6}));
  EXPECT_EQ(context.assets.size(), generated::fixture_assets().size());
  ASSERT_TRUE(context.window_icon);
  EXPECT_GT(context.window_icon->width, 0);
  EXPECT_EQ(context.window_icon->pixels.size(),
            static_cast<std::size_t>(context.window_icon->width) * context.window_icon->height * 4);
}

TEST(AppContext, StartsWithoutIconWhenThereIsNoneOrItDoesNotDecode) {
  EXPECT_FALSE(build_app_context(WebAssetTable()).window_icon);
  EXPECT_FALSE(decode_window_icon("not an image"));
  EXPECT_FALSE(decode_window_icon(""));
}

}  // namespace
}  // namespace host::config
