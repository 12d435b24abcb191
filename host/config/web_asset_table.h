#pragma once
// The web UI's files inside the executable, looked up the way the app:// scheme serves them.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/config/embedded_asset.h"

namespace host::config {

struct ServedAsset {
  std::string key;   // the entry that answered ("/index.html" for every route path)
  std::string mime;
  std::string body;  // decompressed bytes
  bool is_html() const { return mime == "text/html"; }
};

// MIME type from a key's extension; application/octet-stream when unknown.
std::string mime_type_for(std::string_view key);

class WebAssetTable {
 public:
  WebAssetTable() = default;
  explicit WebAssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

  // Exact key ("/index.html"); nullptr when absent.
  const EmbeddedAsset* find(std::string_view key) const;

  // Resolves a request path: empty means index.html; then p, p + ".html", p + "/index.html", and
  // finally the start page, so the base address and every route path load the start page.
  // nullopt only when the table has no start page either, or a stream fails to decompress.
  std::optional<ServedAsset> resolve(std::string_view path) const;

  // Decompressed bytes of one entry; nullopt when the stream is damaged.
  static std::optional<std::string> decompress(const EmbeddedAsset& entry);

  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const EmbeddedAsset> entries_;
};

}  // namespace host::config
