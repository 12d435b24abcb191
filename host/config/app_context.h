#pragma once
// Everything the host builds once at start and hands to the shell: the configuration, the package
// details, the default window icon, the embedded web assets and the permission set.

#include <cstdint>
#include <optional>
#include <vector>

#include "host/config/app_configuration.h"
#include "host/config/permission_set.h"
#include "host/config/web_asset_table.h"

namespace host::config {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

struct AppContext {
  AppConfiguration config;
  PackageDetails package;
  std::optional<RgbaImage> window_icon;
  WebAssetTable assets;
  PermissionSet permissions;
};

// The window icon from an encoded image (the web UI's favicon); nullopt when it does not decode.
std::optional<RgbaImage> decode_window_icon(const std::string& encoded);

// Builds the context over the given assets.
AppContext build_app_context(WebAssetTable assets);

// Builds the context over the web UI compiled into this executable.
AppContext build_app_context();

}  // namespace host::config
