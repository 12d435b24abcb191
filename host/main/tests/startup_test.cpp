/*
 * Tests start-up's fatal exits and the context-building thread. Fatal cases run in a forked child
 * whose standard error is piped back, so the exact text and exit code are checked without ending
 * the test process.
 */
#include "host/main/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace host::main {
namespace {

struct Exit {
  int code = -1;
  std::string err;
};

// Runs body in a child process and collects its exit code and standard error.
Exit in_child(const std::function<void()>& body) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  // The child writes standard error into the pipe; _exit(0) ends it if body returns, skipping exit
  // handlers.
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    body();
    _exit(0);
  }
  // The parent drops its write end so read sees end of file once the child exits.
  close(pipe_fds[1]);
  Exit out;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) out.err.append(buf, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1.
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Startup, ContextBuildFailureWritesOneLineAndExits101) {
  const Exit exit = in_child([] {
    build_context_on_thread([]() -> config::AppContext { throw std::runtime_error("disk\nfull"); });
  });
  EXPECT_EQ(exit.code, 101);
  // The newline in the thrown message comes out as a space, keeping the report on one line.
  EXPECT_EQ(exit.err, "generated application context panicked during its creation: disk full\n");
}

TEST(Startup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  const auto context = build_context_on_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), caller);
    config::AppContext c;
    c.config.product_name = "built";
    return c;
  });
  EXPECT_EQ(context.config.product_name, "built");
  EXPECT_TRUE(other_thread);
  // At least, as the system may report more stack than was asked for.
  EXPECT_GE(stack, kContextStackBytes);
}

TEST(Startup, FatalIsOneLineOnStandardError) {
  const Exit exit = in_child([] { fatal("Failed to setup app: no window"); });
  EXPECT_EQ(exit.code, 101);
  EXPECT_EQ(exit.err, "Failed to setup app: no window\n");
}

}  // namespace
}  // namespace host::main
