/*
 * Starts a child with posix_spawn, its standard input and output on pipes whose host ends are
 * non-blocking, and tracks it in a Process until it is reaped. spawn builds both pipes, prepares
 * the file actions and attributes, spawns, and closes the child's pipe ends in the host, so end of
 * file on standard output comes only once the child and whatever inherited them close theirs.
 * has_exited and wait_for look with WNOWAIT, leaving the child unreaped so its pid still names its
 * group for kill_group. reap alone collects the child and sets reaped_, after which kill_group
 * sends nothing.
 */
#include "host/card_reader/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace host::card_reader {
namespace {

// Turns an errno value, or a code returned by posix_spawn, into the system's text.
std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// A write to a pipe whose reader has gone must give EPIPE, not end the host.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    // Only a default disposition is replaced; a handler the host installed itself is left alone,
    // and call_once keeps this to one check per process.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      signal(SIGPIPE, SIG_IGN);
    }
  });
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Pipe whose both ends are close-on-exec; the host's end (host_end: 0 read, 1 write) is also
// non-blocking. The child's end becomes its standard descriptor through dup2, which clears the
// flag on the copy only.
int make_pipe(int fds[2], int host_end) {
  // Returns the errno value rather than -1, so callers report it like posix_spawn's own return
  // code; 0 means success, and on failure no descriptor is left open.
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  int flags = fcntl(fds[host_end], F_GETFL);
  if (flags < 0 || fcntl(fds[host_end], F_SETFL, flags | O_NONBLOCK) != 0) {
    int code = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return code;
  }
  return 0;
}

// posix_spawn objects released on every path.
struct SpawnAttributes {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

int prepare(SpawnAttributes& s, const SpawnOptions& options, int child_stdin, int child_stdout) {
  // dup2 clears close-on-exec on the copy only, so the original pipe ends passed in still close at
  // exec.
  int rc = posix_spawn_file_actions_adddup2(&s.actions, child_stdin, STDIN_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&s.actions, child_stdout, STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&s.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Descriptors the host opened without close-on-exec must not reach the child either.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
  if (rc == 0 && !options.working_directory.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&s.actions, options.working_directory.c_str());
  }
  if (rc != 0) return rc;

  // The host ignores SIGPIPE and its worker threads may block signals; the child starts clean.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  rc = posix_spawnattr_setsigdefault(&s.attributes, &defaults);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&s.attributes, &empty);
  // A process group of 0 makes the child the leader of a new group whose id equals its pid, which
  // kill(-pid_) relies on.
  if (rc == 0) rc = posix_spawnattr_setpgroup(&s.attributes, 0);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(&s.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETPGROUP);
  }
  return rc;
}

}  // namespace

SpawnResult spawn(const SpawnOptions& options) {
  ignore_sigpipe_once();
  int in[2];
  int out[2];
  if (int code = make_pipe(in, 1)) return host::fail(SpawnError{code, system_text(code)});
  if (int code = make_pipe(out, 0)) {
    ::close(in[0]);
    ::close(in[1]);
    return host::fail(SpawnError{code, system_text(code)});
  }

  pid_t pid = -1;
  int rc;
  {
    SpawnAttributes s;
    // The attributes are destroyed at the end of this block, before the pipe ends are closed, on
    // success and failure alike.
    rc = prepare(s, options, in[0], out[1]);
    if (rc == 0) {
      char* argv[] = {const_cast<char*>(options.program.c_str()), nullptr};
      rc = posix_spawn(&pid, options.program.c_str(), &s.actions, &s.attributes, argv, environ);
    }
  }
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return host::fail(SpawnError{rc, system_text(rc)});
  }
  // The Process now owns the host ends in[1] and out[0].
  return std::make_unique<Process>(pid, in[1], out[0]);
}

Process::Process(int pid, int stdin_fd, int stdout_fd) : pid_(pid), stdin_fd_(stdin_fd), stdout_fd_(stdout_fd) {
  // When pidfd_open fails the syscall gives -1, which stays in exit_fd_ and makes callers fall
  // back to polling has_exited.
  exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (exit_fd_ >= 0) fcntl(exit_fd_, F_SETFD, FD_CLOEXEC);
}

Process::~Process() {
  close_stdin();
  close_stdout();
  if (!reaped_) {
    // A child that already ended is not signalled; reap then collects it.
    if (!has_exited()) kill_group();
    reap();
  }
  close_fd(exit_fd_);
}

void Process::close_stdin() { close_fd(stdin_fd_); }
void Process::close_stdout() { close_fd(stdout_fd_); }

bool Process::has_exited() const {
  if (reaped_) return true;
  siginfo_t info{};
  // info is zeroed, so si_pid stays 0 while the child runs; a failing waitid counts as ended only
  // for ECHILD, any other error as still running.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
  return info.si_pid != 0;
}

bool Process::wait_for(std::chrono::milliseconds limit) const {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + limit;
  while (!has_exited()) {
    // The cast truncates: with 0.6 ms left, left is 0 and the wait gives up instead of polling for
    // zero time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    if (exit_fd_ >= 0) {
      pollfd p{exit_fd_, POLLIN, 0};
      // An early return from poll, from readiness or a signal, just loops back to has_exited and
      // the time left.
      poll(&p, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  return true;
}

void Process::kill_group() {
  // The leader is not reaped before this, so its id still names this group.
  if (!reaped_) ::kill(-pid_, SIGKILL);
}

void Process::reap(std::chrono::milliseconds limit) {
  if (reaped_) return;
  const bool ended = wait_for(limit);
  if (!ended) kill_group();
  // Set before the detached thread may collect the pid, so kill_group and the destructor never
  // signal an id that could be reused.
  reaped_ = true;
  if (!ended) {
    // The thread holds only a copy of the pid, so it may outlive this Process.
    std::thread([pid = pid_] { while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
    return;
  }
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace host::card_reader
