#pragma once
// Where this program's file lies, as resolved when the process started. An update replaces the
// file by renaming a new one over it; the kernel's link for the running process then names the
// old, deleted file, while this path names the file a restart should run.

#include <filesystem>

namespace host::platform {

// The absolute path of the running executable, resolved once as the program loads (empty when
// the system could not tell). Later calls give the same path whatever happened to the file since.
[[nodiscard]] const std::filesystem::path& executable_path();

// The file that is this program as installed, also resolved at load: the AppImage it runs from
// ($APPIMAGE, whose executable lies in a mount of that file), else the executable. An update
// replaces this file and a restart runs it.
[[nodiscard]] const std::filesystem::path& program_file();

}  // namespace host::platform
