#pragma once
// Where this program's file lies, as resolved when the process started. An update replaces the
// file by renaming a new one over it; the kernel's link for the running process then names the
// old, deleted file, while this path names the file a restart should run.

#include <filesystem>
#include <string>

namespace host::platform {

// The absolute path of the running executable, resolved once as the program loads (empty when
// the system could not tell). Later calls give the same path whatever happened to the file since.
[[nodiscard]] const std::filesystem::path& executable_path();

// The file that is this program as installed, also resolved at load: the AppImage it runs from,
// else the executable. An update replaces this file and a restart runs it.
[[nodiscard]] const std::filesystem::path& program_file();

// The program file for this executable and the AppImage runtime's variables (empty when unset).
// $APPIMAGE names the image only while the executable runs from that image's mount, $APPDIR: a
// program started from a terminal that an AppImage opened inherits both, and must not take the
// other program's image for its own.
[[nodiscard]] std::filesystem::path program_file_for(const std::filesystem::path& executable,
                                                     const std::string& appimage, const std::string& appdir);

}  // namespace host::platform
