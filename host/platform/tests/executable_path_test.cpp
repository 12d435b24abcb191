/*
 * Checks that program_file_for names the AppImage file as the program only when APPIMAGE is an
 * existing file, not a directory, and the executable lies inside the APPDIR mount; every other
 * case expects the executable itself. AppImageLayout builds a fresh temporary directory holding an
 * image, its mount and a sibling mount whose name begins with the first's, and removes it all when
 * destroyed; a table of cases then runs against that one layout.
 */
#include "host/platform/executable_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace host::platform {
namespace {

namespace fs = std::filesystem;

// An AppImage and the mount its runtime made of it, in a fresh directory.
struct AppImageLayout {
  // mkdtemp rewrites the XXXXXX inside the buffer, so pattern.data() must be writable, and each
  // run gets its own directory.
  AppImageLayout() {
    std::string pattern = (fs::temp_directory_path() / "sormelin-appimage-XXXXXX").string();
    root = mkdtemp(pattern.data());
    image = root / "Sormelin-POS.AppImage";
    std::ofstream(image) << "image";
    mount = root / ".mount_abc";
    fs::create_directories(mount / "usr" / "bin");
    executable = mount / "usr" / "bin" / "sormelin-register";
    std::ofstream(executable) << "exe";
    // ".mount_abcd" begins with ".mount_abc", so a plain string-prefix test would count its
    // executable as inside the mount; the case that only begins alike checks against that.
    fs::create_directories(root / ".mount_abcd" / "usr" / "bin");
  }
  ~AppImageLayout() { fs::remove_all(root); }

  fs::path root, image, mount, executable;
};

TEST(ProgramFile, TheAppImageNamesTheProgramOnlyForTheExecutableInsideItsMount) {
  const AppImageLayout l;
  const fs::path elsewhere = l.root / ".mount_abcd" / "usr" / "bin" / "sormelin-register";
  struct Case {
    const char* name;
    fs::path executable;
    std::string appimage, appdir;
    fs::path expected;
  };
  const Case cases[] = {
      {"started from its image", l.executable, l.image.string(), l.mount.string(), l.image},
      {"APPDIR with a trailing slash", l.executable, l.image.string(), l.mount.string() + "/", l.image},
      {"no AppImage variables", l.executable, "", "", l.executable},
      {"APPIMAGE without APPDIR", l.executable, l.image.string(), "", l.executable},
      // A register started from a terminal that another AppImage opened inherits its variables.
      {"another program's mount", "/usr/bin/sormelin-register", l.image.string(), l.mount.string(),
       "/usr/bin/sormelin-register"},
      {"a mount whose name only begins alike", elsewhere, l.image.string(), l.mount.string(), elsewhere},
      {"an image that is gone", l.executable, (l.root / "gone.AppImage").string(), l.mount.string(), l.executable},
      {"an image that is a directory", l.executable, l.root.string(), l.mount.string(), l.executable},
      {"a mount that is gone", l.executable, l.image.string(), (l.root / "gone").string(), l.executable},
  };
  // Each case passes both variables as strings, empty standing for unset, and streams its name
  // into any failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(program_file_for(c.executable, c.appimage, c.appdir), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace host::platform
