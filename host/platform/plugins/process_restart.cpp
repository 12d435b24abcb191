#include "host/platform/plugins/process_restart.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <glib.h>

#include "host/platform/executable_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host::platform {
namespace {

std::vector<std::string> own_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(file, arg, '\0')) args.push_back(arg);
  return args;
}

// A process counts as gone once it has exited, even while its parent has not reaped it.
bool running(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return false;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
         line[close + 2] != 'X';
}

}  // namespace

Status spawn_successor() {
  std::vector<std::string> args = own_arguments();
  if (args.empty()) args.push_back("sormelin");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  const std::string prefix = std::string(kRestartAfterVariable) + "=";
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env_text.emplace_back(*e);
  }
  env_text.push_back(prefix + std::to_string(getpid()));
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The successor inherits no descriptor: the single-instance lock, sockets and pipes of this
  // process must end with it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // The file resolved at start-up, not the kernel's link for this process: after an update has
  // renamed a new file over the old one, that link still names the old, deleted file (in an
  // AppImage, a file of the old image's mount).
  const std::string program = program_file().string();
  pid_t child = 0;
  const int rc = program.empty()
                     ? ENOENT
                     : posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(std::string("cannot start the program again: ") + std::strerror(rc));
  return success();
}

Status restart_application(std::function<void()> quit) {
  if (Status spawned = spawn_successor(); !spawned.ok()) return spawned;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 100,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(quit)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return success();
}

void wait_for_predecessor(std::chrono::milliseconds limit) {
  const char* value = std::getenv(kRestartAfterVariable);
  if (!value) return;
  const std::string pid = value;
  unsetenv(kRestartAfterVariable);
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace host::platform
