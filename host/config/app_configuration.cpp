/*
 * Fills the compiled-in configuration once, on first use, and derives the package details and the
 * window lookup from it. The vendor host comes from a build macro, and the build stops with an
 * error when it is not set.
 */
#include "host/config/app_configuration.h"

#include <sstream>

#include "host/config/content_security_policy.h"

#ifndef SORMELIN_VENDOR_HOST
#error "SORMELIN_VENDOR_HOST must be set by the build"
#endif

namespace host::config {

namespace {

// The update-signing public key (minisign text form, base64). Its secret half is kept with the
// release signing, never in this repository.
constexpr const char* kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzI2OEVBMTU2OEZCQTIxRApSV1Fkb3Z0b0ZlcG9j"
    "bzRVSHJBZ0lXeDN3TnFpUkoxSjMvS1l3eEZyYU0vd3Rwai9jN3FFTXpwcAo=";

// Builds the single window; its label must stay main, the label find_window callers and the window
// access check look for.
AppConfiguration make_configuration() {
  AppConfiguration c;
  c.product_name = "Sormelin POS";
  c.version = "1.1.6";
  c.identifier = "example.zimbrel.SormelinPos";
  c.executable_name = "sormelin-pos";

  WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  main.title = "زیمبرل سورملین";
  main.width = 1366;
  main.height = 768;
  main.min_width = 1024;
  main.min_height = 640;
  main.centered = true;
  main.maximized = true;
  c.windows.push_back(main);

  c.security.content_security_policy = content_security_policy();
  // Keeping style-src as written keeps its 'unsafe-inline' working, since a hash or nonce in that
  // directive would make browsers ignore it.
  c.security.frozen_directives = {"style-src"};

  c.build.dev_url = "http://localhost:4400/";
  c.build.frontend_dist = "../dist/web";

  // The only update endpoint is on the vendor host, over https.
  c.updater.endpoints = {"https://" + vendor_server_host() + "/desktop/latest.json"};
  c.updater.pubkey = kUpdaterPubkey;
  c.updater.windows_install_mode = "passive";
  return c;
}

}  // namespace

std::string Version::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string vendor_server_host() { return SORMELIN_VENDOR_HOST; }

const AppConfiguration& app_configuration() {
  // A function-local static: built on the first call, with initialization made thread-safe by the
  // language, and the reference stays valid for the whole run.
  static const AppConfiguration config = make_configuration();
  return config;
}

// Reads integer, one character, integer, one character, integer, without checking the separators,
// so "1.1.6" and "1-1-6" both give {1, 1, 6}; a field the stream cannot read stays 0.
Version parse_version(const std::string& text) {
  Version v;
  char dot1 = 0, dot2 = 0;
  std::istringstream in(text);
  in >> v.major >> dot1 >> v.minor >> dot2 >> v.patch;
  return v;
}

PackageDetails package_details(const AppConfiguration& config) {
  // Authors stay empty; the version is parsed from the configured text, so the package and the
  // configuration agree.
  return PackageDetails{config.product_name, parse_version(config.version), "",
                        "Sormelin zimbrel desktop app", config.executable_name};
}

// The returned pointer points into config.windows and is valid only as long as that configuration
// lives.
const WindowSettings* find_window(const AppConfiguration& config, const std::string& label) {
  for (const auto& w : config.windows)
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace host::config
