#pragma once
// The update manifest the vendor's server publishes, as far as this program reads it:
//
//   {"version": "1.1.7", "notes": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of the .minisig text>"}},
//    "android": {…}}
//
// "android" belongs to the Android packaging and is not read here.

#include <string>
#include <string_view>

#include "host/common/result.h"
#include "host/updater/release_version.h"

namespace host::updater {

// The key of this build's entry under "platforms".
inline constexpr const char* kPlatformKey = "linux-x86_64";

struct Release {
  ReleaseVersion version{};
  std::string version_text;
  std::string notes;
  std::string url;        // https only
  std::string signature;  // base64 of the minisign signature file's text
};

// The release the manifest offers this platform, or the reason the manifest cannot be used.
Result<Release> parse_manifest(std::string_view body);

}  // namespace host::updater
