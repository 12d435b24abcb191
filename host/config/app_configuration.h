#pragma once
// The program's build-time configuration: identity, the window `main`, the content security
// policy, the build locations and the update settings. Compiled in; nothing reads it from a file,
// the environment or the command line, and nothing changes it while the program runs.

#include <string>
#include <vector>

namespace host::config {

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;

  std::string text() const;
  friend bool operator==(const Version&, const Version&) = default;
};

// Sizes are logical pixels.
struct WindowSettings {
  std::string label;
  std::string url;  // relative to the embedded front end
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool maximized = false;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool zoom_hotkeys = false;
};

struct SecuritySettings {
  std::string content_security_policy;
  // Directives the shell serves exactly as written, never adding hashes or nonces to them.
  std::vector<std::string> frozen_directives;
};

struct BuildLocations {
  std::string dev_url;          // development runs only
  std::string frontend_dist;    // relative to the host's project folder
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public key file
  std::string windows_install_mode;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;       // also keys the single-instance guard
  std::string executable_name;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  BuildLocations build;
  UpdaterSettings updater;
};

struct PackageDetails {
  std::string name;
  Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The one configuration of this build.
const AppConfiguration& app_configuration();
// "1.1.6" -> {1, 1, 6}; the configured text always parses.
Version parse_version(const std::string& text);
PackageDetails package_details(const AppConfiguration& config);

// The vendor's server: the update manifest lives there, and it is the only host the URL opener
// may open. A build setting (SORMELIN_VENDOR_HOST).
std::string vendor_server_host();

// The window with this label, or nullptr.
const WindowSettings* find_window(const AppConfiguration& config, const std::string& label);

}  // namespace host::config
