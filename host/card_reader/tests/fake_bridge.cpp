/*
 * Supports the card-reader tests with a throwaway bridge: a temporary folder with a pos-bridge
 * subfolder where install writes a shell script. It also provides a /proc-based check that a
 * process has gone.
 */
#include "host/card_reader/tests/fake_bridge.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace host::card_reader::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

FakeBridge::FakeBridge() {
  std::string pattern = (fs::temp_directory_path() / "card-bridge-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the name of the folder it
  // created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directory(folder());
}

FakeBridge::~FakeBridge() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void FakeBridge::install(std::string_view body, bool executable) const {
  {
    // The inner scope closes the file, so the script is complete on disk before its permissions
    // change and before anything runs it.
    std::ofstream file(program(), std::ios::binary | std::ios::trunc);
    file << "#!/bin/sh\n" << body << "\n";
  }
  // 0644 leaves the script unrunnable, which produces the Permission denied start failure.
  fs::permissions(program(), executable ? fs::perms(0755) : fs::perms(0644));
}

std::string FakeBridge::read(std::string_view name) const {
  std::ifstream file(folder() / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

BridgeSetup FakeBridge::setup() const {
  BridgeSetup setup;
  setup.program = program();
  setup.sale_deadline = 5000ms;
  setup.probe_deadline = 5000ms;
  setup.limits.exit_wait = 300ms;
  setup.limits.drain_after_exit = 300ms;
  return setup;
}

bool still_running(int pid, std::chrono::milliseconds grace) {
  const auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The state follows the command name in parentheses.
    const auto close = line.rfind(')');
    // rfind finds the last parenthesis, since a command name may itself contain one. A missing
    // state field or a zombie counts as gone.
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') return false;
    if (std::chrono::steady_clock::now() >= until) return true;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace host::card_reader::testing
