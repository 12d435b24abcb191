/*
 * Builds the slug's folders from GLib's XDG lookups, creating only the two webview folders.
 */
#include "host/platform/data_dirs.h"

#include <glib.h>

namespace host::platform {

namespace {

std::string make_dir(const char* base, const std::string& slug) {
  gchar* path = g_build_filename(base, slug.c_str(), "webview", nullptr);
  // The path is returned whether or not creation succeeded; folders that already exist keep their
  // mode.
  g_mkdir_with_parents(path, 0700);
  std::string out = path;
  g_free(path);
  return out;
}

}  // namespace

DataDirs data_dirs(const std::string& slug) {
  g_autofree gchar* app_data = g_build_filename(g_get_user_data_dir(), slug.c_str(), nullptr);
  return DataDirs{app_data, make_dir(g_get_user_data_dir(), slug), make_dir(g_get_user_cache_dir(), slug),
                  g_get_user_runtime_dir()};
}

}  // namespace host::platform
