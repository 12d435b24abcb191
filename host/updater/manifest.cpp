/*
 * Parses the body without exceptions and checks it field by field: version (which must parse as a
 * release version), optional notes, then this platform's entry with an https url and a signature
 * that is not empty. The first failed check returns its message; Release is only returned when all
 * of them pass.
 */
#include "host/updater/manifest.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace host::updater {

using nlohmann::json;
using Parsed = Result<Release>;

namespace {

bool is_https(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

Parsed parse_manifest(std::string_view body) {
  // With exceptions off, invalid JSON gives a discarded value instead of throwing.
  const json manifest = json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) {
    return fail("the update manifest is not a JSON object");
  }
  Release release;
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) {
    return fail("the update manifest has no version");
  }
  release.version_text = version->get<std::string>();
  const auto parsed = parse_release_version(release.version_text);
  if (!parsed) return fail("the update manifest's version is not a release version: " + release.version_text);
  release.version = *parsed;

  const auto notes = manifest.find("notes");
  // A missing or null notes field leaves notes empty; any other type that is not a string is an
  // error.
  if (notes != manifest.end() && !notes->is_null()) {
    if (!notes->is_string()) return fail("the update manifest's notes are not text");
    release.notes = notes->get<std::string>();
  }

  const auto platforms = manifest.find("platforms");
  const json* entry = nullptr;
  // A missing platforms field, or one that is not an object, ends in the same message as a missing
  // entry.
  if (platforms != manifest.end() && platforms->is_object()) {
    const auto found = platforms->find(kPlatformKey);
    if (found != platforms->end()) entry = &*found;
  }
  if (!entry || !entry->is_object()) {
    return fail(std::string("the update manifest has no entry for ") + kPlatformKey);
  }
  const auto url = entry->find("url");
  if (url == entry->end() || !url->is_string() || !is_https(url->get<std::string>())) {
    return fail(std::string("the update manifest's ") + kPlatformKey + " entry has no https url");
  }
  // The url is stored as written, including a scheme in capitals.
  release.url = url->get<std::string>();
  const auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty()) {
    return fail(std::string("the update manifest's ") + kPlatformKey + " entry has no signature");
  }
  release.signature = signature->get<std::string>();
  return Parsed(std::move(release));
}

}  // namespace host::updater
