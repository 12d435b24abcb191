#include "host/platform/executable_path.h"

#include <cstdlib>
#include <system_error>

namespace host::platform {
namespace {

std::filesystem::path resolve_now() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : path;
}

// Resolved during static initialisation, before main runs and before anything could replace
// the file; executable_path() also covers a call from another static initialiser.
const std::filesystem::path& recorded() {
  static const std::filesystem::path path = resolve_now();
  return path;
}
[[maybe_unused]] const std::filesystem::path& at_load = recorded();

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether path lies inside dir, compared component by component ("/a/bc" is not inside "/a/b").
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto p = path.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
    if (d->empty()) continue;  // the trailing "" of "/a/b/"
    if (p == path.end() || *p != *d) return false;
  }
  return true;
}

std::filesystem::path resolve_program() {
  return program_file_for(recorded(), environment("APPIMAGE"), environment("APPDIR"));
}

const std::filesystem::path& recorded_program() {
  static const std::filesystem::path path = resolve_program();
  return path;
}
[[maybe_unused]] const std::filesystem::path& program_at_load = recorded_program();

}  // namespace

std::filesystem::path program_file_for(const std::filesystem::path& executable, const std::string& appimage,
                                       const std::string& appdir) {
  if (appimage.empty() || appdir.empty() || executable.empty()) return executable;
  std::error_code error;
  const auto mount = std::filesystem::canonical(appdir, error);
  if (error || !lies_under(executable, mount)) return executable;
  auto image = std::filesystem::canonical(appimage, error);
  if (error || !std::filesystem::is_regular_file(image, error)) return executable;
  return image;
}

const std::filesystem::path& executable_path() { return recorded(); }
const std::filesystem::path& program_file() { return recorded_program(); }

}  // namespace host::platform
