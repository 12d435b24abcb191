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

std::filesystem::path resolve_program() {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage) {
    std::error_code error;
    auto path = std::filesystem::canonical(appimage, error);
    if (!error) return path;
  }
  return recorded();
}

const std::filesystem::path& recorded_program() {
  static const std::filesystem::path path = resolve_program();
  return path;
}
[[maybe_unused]] const std::filesystem::path& program_at_load = recorded_program();

}  // namespace

const std::filesystem::path& executable_path() { return recorded(); }
const std::filesystem::path& program_file() { return recorded_program(); }

}  // namespace host::platform
