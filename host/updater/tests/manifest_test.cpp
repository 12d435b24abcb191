/*
 * Tests how release version text and the update manifest's JSON are read. A version must be
 * exactly three whole numbers. A manifest yields the version, notes, https url and signature of
 * the linux-x86_64 entry, or is refused with a reason that names the fault. Each refusal case
 * changes one field of the same valid manifest, so every case differs from the accepted one in
 * that field alone.
 */
#include "host/updater/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace host::updater {
namespace {

using nlohmann::json;

TEST(ReleaseVersion, ReadsThreeWholeNumbersAndNothingElse) {
  // 18446744073709551615 is the largest 64-bit unsigned value, so the next number up must be
  // refused rather than wrap. Leading zeros, prefixes, spaces, a fourth part or a suffix make the
  // text no release version.
  const std::vector<std::pair<std::string, std::optional<ReleaseVersion>>> cases = {
      {"1.1.7", ReleaseVersion{1, 1, 7}},
      {"0.0.0", ReleaseVersion{0, 0, 0}},
      {"10.20.300", ReleaseVersion{10, 20, 300}},
      {"18446744073709551615.0.1", ReleaseVersion{18446744073709551615ull, 0, 1}},
      {"18446744073709551616.0.1", std::nullopt},
      {"1.1", std::nullopt},
      {"1.1.7.0", std::nullopt},
      {"1.1.7-beta", std::nullopt},
      {"v1.1.7", std::nullopt},
      {" 1.1.7", std::nullopt},
      {"1.1.7 ", std::nullopt},
      {"1..7", std::nullopt},
      {"1.01.7", std::nullopt},
      {"1.1.", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(parse_release_version(text), version) << text;
}

// The valid manifest every case starts from. The android entry has another version and no
// signature, and the expectations below read only the linux-x86_64 entry.
json manifest() {
  return {{"version", "1.1.7"},
          {"notes", "چاپ سریع‌تر"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://zimbrel.example/desktop/Sormelin-POS.AppImage"}, {"signature", "c2ln"}}},
            {"windows-x86_64", {{"url", "https://zimbrel.example/desktop/Sormelin-POS-setup.exe"}, {"signature", "c2ln"}}}}},
          {"android", {{"version", "1.1.8"}, {"url", "https://zimbrel.example/desktop/Sormelin-POS.apk"}}}};
}

TEST(Manifest, TakesThisPlatformsEntry) {
  const auto release = parse_manifest(manifest().dump());
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release.value().version, (ReleaseVersion{1, 1, 7}));
  EXPECT_EQ(release.value().version_text, "1.1.7");
  EXPECT_EQ(release.value().notes, "چاپ سریع‌تر");
  EXPECT_EQ(release.value().url, "https://zimbrel.example/desktop/Sormelin-POS.AppImage");
  EXPECT_EQ(release.value().signature, "c2ln");

  // Notes are optional: without them the manifest still parses, with empty notes.
  json without_notes = manifest();
  without_notes.erase("notes");
  EXPECT_EQ(parse_manifest(without_notes.dump()).value().notes, "");
}

TEST(Manifest, RefusesWhatCannotBeInstalledWithItsReason) {
  // Returns the manifest with the value at `at` replaced. When the value is a discarded json, the
  // key named by the pointer's last token is erased from its parent instead, so a discarded value
  // serves only as the "remove" marker.
  auto with = [](const json::json_pointer& at, const json& value) {
    json m = manifest();
    if (value.is_discarded()) {
      m[at.parent_pointer()].erase(at.back());
    } else {
      m[at] = value;
    }
    return m.dump();
  };
  const json removed(json::value_t::discarded);
  const json::json_pointer version("/version");
  const json::json_pointer entry("/platforms/linux-x86_64");
  const json::json_pointer url("/platforms/linux-x86_64/url");
  const json::json_pointer signature("/platforms/linux-x86_64/signature");
  // An unparsable body and a JSON array get the same refusal. A version of the wrong type counts
  // as none, an http or file url counts as no https url, and an empty signature counts as none.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"version\": \"1.1.7\",", "the update manifest is not a JSON object"},
      {"[1, 1, 7]", "the update manifest is not a JSON object"},
      {with(version, removed), "the update manifest has no version"},
      {with(version, 117), "the update manifest has no version"},
      {with(version, "1.1.7-beta"), "the update manifest's version is not a release version: 1.1.7-beta"},
      {with(json::json_pointer("/notes"), json::array()), "the update manifest's notes are not text"},
      {with(entry, removed), "the update manifest has no entry for linux-x86_64"},
      {with(json::json_pointer("/platforms"), "linux-x86_64"), "the update manifest has no entry for linux-x86_64"},
      {with(url, "http://zimbrel.example/desktop/Sormelin-POS.AppImage"),
       "the update manifest's linux-x86_64 entry has no https url"},
      {with(url, "file:///tmp/Sormelin-POS.AppImage"), "the update manifest's linux-x86_64 entry has no https url"},
      {with(url, removed), "the update manifest's linux-x86_64 entry has no https url"},
      {with(signature, ""), "the update manifest's linux-x86_64 entry has no signature"},
      {with(signature, removed), "the update manifest's linux-x86_64 entry has no signature"},
  };
  for (const auto& [body, reason] : cases) {
    const auto release = parse_manifest(body);
    EXPECT_FALSE(release.ok()) << body;
    EXPECT_EQ(release.error(), reason) << body;
  }
}

}  // namespace
}  // namespace host::updater
