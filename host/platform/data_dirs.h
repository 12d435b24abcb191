#pragma once
// Where the host keeps what outlives a run: the web view's data (IndexedDB, local storage), its
// cache, and the single-instance lock and socket.

#include <string>

namespace host::platform {

struct DataDirs {
  std::string app_data;   // $XDG_DATA_HOME/<slug>
  std::string web_data;   // $XDG_DATA_HOME/<slug>/webview
  std::string web_cache;  // $XDG_CACHE_HOME/<slug>/webview
  std::string runtime;    // $XDG_RUNTIME_DIR (the cache folder when unset)
};

// The folders for the product slug; the data and cache folders are created (mode 0700).
DataDirs data_dirs(const std::string& slug);

}  // namespace host::platform
