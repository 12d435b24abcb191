#pragma once
// One child process with piped standard input and output, run in a process group of its own so
// that everything it starts can be stopped together.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "host/common/result.h"

namespace host::card_reader {

struct SpawnOptions {
  std::filesystem::path program;            // run directly, with no arguments and no shell
  std::filesystem::path working_directory;  // empty: the host's own
};

// Why a process could not be started: the errno value and the system's text for it.
struct SpawnError {
  int code = 0;
  std::string text;
};

class Process;
using SpawnResult = host::Result<std::unique_ptr<Process>, SpawnError>;

// The child gets the host's environment, pipes on standard input and output, standard error on
// /dev/null, default SIGPIPE handling, no other inherited descriptor, and its own process group.
// The host's ends of the pipes are close-on-exec and non-blocking.
[[nodiscard]] SpawnResult spawn(const SpawnOptions& options);

class Process {
 public:
  Process(int pid, int stdin_fd, int stdout_fd);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A process still running when its handle goes is killed with its group and reaped.
  ~Process();

  int stdin_fd() const { return stdin_fd_; }    // -1 once closed
  int stdout_fd() const { return stdout_fd_; }  // -1 once closed
  // Readable once the child has ended; -1 where the kernel has no process descriptors.
  int exit_fd() const { return exit_fd_; }
  void close_stdin();
  void close_stdout();

  // Whether the child has ended. The child is not reaped, so its id stays reserved and its
  // group can still be signalled safely.
  [[nodiscard]] bool has_exited() const;
  [[nodiscard]] bool wait_for(std::chrono::milliseconds limit) const;
  // SIGKILL to the whole process group.
  void kill_group();
  // Collects the ended child. When it has not ended within the limit, the group is killed and a
  // background thread collects it, so no zombie stays behind and the caller never blocks for long.
  void reap(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

 private:
  int pid_;
  int stdin_fd_;
  int stdout_fd_;
  int exit_fd_ = -1;
  bool reaped_ = false;
};

}  // namespace host::card_reader
