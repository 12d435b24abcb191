#include "host/config/web_asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace host::config {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kMimeTypes{{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"map", "application/json"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},
}};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string mime_type_for(std::string_view key) {
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = lower(name.substr(dot + 1));
  for (const auto& [e, mime] : kMimeTypes)
    if (e == ext) return std::string(mime);
  return "application/octet-stream";
}

const EmbeddedAsset* WebAssetTable::find(std::string_view key) const {
  for (const auto& entry : entries_)
    if (key == entry.key) return &entry;
  return nullptr;
}

std::optional<std::string> WebAssetTable::decompress(const EmbeddedAsset& entry) {
  std::string out(entry.size, '\0');
  std::size_t decoded = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed_size, entry.data, &decoded,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
  return out;
}

std::optional<ServedAsset> WebAssetTable::resolve(std::string_view path) const {
  // The query and fragment never name a file.
  path = path.substr(0, std::min(path.find('?'), path.find('#')));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);

  const std::string p = "/" + std::string(path.empty() ? "index.html" : path);
  const EmbeddedAsset* entry = nullptr;
  for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("/index.html")}) {
    if ((entry = find(candidate))) break;
  }
  if (!entry) return std::nullopt;
  auto body = decompress(*entry);
  if (!body) return std::nullopt;
  return ServedAsset{entry->key, mime_type_for(entry->key), std::move(*body)};
}

}  // namespace host::config
