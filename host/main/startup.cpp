#include "host/main/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace host::main {

namespace {

[[noreturn]] void exit_with_line(std::string_view message, int code) {
  // One line, whatever the message carries.
  std::string line(message);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  (void)!write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(code);
}

}  // namespace

void fatal(std::string_view message) { exit_with_line(message, kFatalExitCode); }

void finishing_elsewhere(std::string_view reason) { exit_with_line(reason, kBusyExitCode); }

namespace {

struct ContextJob {
  const std::function<config::AppContext()>* build;
  std::optional<config::AppContext> result;
  std::string failure;
};

void* run_context_job(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

config::AppContext build_context_on_thread(const std::function<config::AppContext()>& build) {
  ContextJob job{&build, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, run_context_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.result)
    fatal("generated application context panicked during its creation: " + job.failure);
  return std::move(*job.result);
}

}  // namespace host::main
