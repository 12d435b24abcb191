// A stand-in program for the restart test. First run: holds a descriptor without close-on-exec
// (as a lock file would be), starts its successor and ends a little later. Successor: waits for
// its predecessor, then writes what it found to the file named by its argument.
// With "--after-replace" the first run writes OUT.ready and starts its successor only once OUT.go
// exists, so that the test can replace the program's file in between.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/platform/plugins/process_restart.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* predecessor = std::getenv(host::platform::kRestartAfterVariable);
  if (!predecessor) {
    if (argc > 2 && std::string(argv[2]) == "--after-replace") {
      std::ofstream(std::string(argv[1]) + ".ready") << "ready\n";
      const std::string go = std::string(argv[1]) + ".go";
      for (int i = 0; i < 500 && !std::filesystem::exists(go); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return host::platform::spawn_successor().ok() ? 0 : 3;
    }
    ::open(argv[0], O_RDONLY);  // deliberately inheritable
    if (!host::platform::spawn_successor().ok()) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(argv[1]) << "first-ended\n";
    return 0;
  }
  const std::string pid = predecessor;
  host::platform::wait_for_predecessor();
  std::string line;
  std::getline(std::ifstream(argv[1]) >> std::ws, line);
  int inherited = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    if (std::stoi(entry.path().filename().string()) > 2) ++inherited;
  }
  std::ofstream out(std::string(argv[1]) + ".second");
  out << "predecessor=" << line << "\n"
      << "variable=" << (std::getenv(host::platform::kRestartAfterVariable) ? "set" : "cleared")
      << "\n"
      << "descriptors=" << (inherited - 1) << "\n";  // the directory listing's own descriptor
  return 0;
}
