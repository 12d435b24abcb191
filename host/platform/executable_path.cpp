#include "host/platform/executable_path.h"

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

}  // namespace

const std::filesystem::path& executable_path() { return recorded(); }

}  // namespace host::platform
