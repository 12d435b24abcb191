#pragma once
// One file of the web UI as the build compiles it into the executable: its key (the path below the
// build's root, with a leading slash) and its bytes as one brotli stream. Entries whose files are
// byte-identical share one stream.

#include <cstddef>

namespace host::config {

struct EmbeddedAsset {
  const char* key;
  const unsigned char* data;
  std::size_t compressed_size;
  std::size_t size;  // decompressed
};

}  // namespace host::config
