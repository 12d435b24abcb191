#include "host/platform/plugins/process_restart.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace host::platform {
namespace {

TEST(ProcessRestart, TheSuccessorStartsOnlyAfterItsPredecessorHasEndedAndInheritsNothing) {
  const auto out = std::filesystem::temp_directory_path() /
                   ("sormelin-restart-" + std::to_string(std::random_device{}()));
  std::string helper = SORMELIN_RESTART_HELPER;
  std::string path = out.string();
  char* argv[] = {helper.data(), path.data(), nullptr};
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, helper.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto second = out.string() + ".second";
  for (int i = 0; i < 250 && !std::filesystem::exists(second); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::stringstream text;
  text << std::ifstream(second).rdbuf();
  EXPECT_EQ(text.str(), "predecessor=first-ended\nvariable=cleared\ndescriptors=0\n");
  std::filesystem::remove(out);
  std::filesystem::remove(second);
}

TEST(ProcessRestart, WaitingWithoutAPredecessorReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  wait_for_predecessor(std::chrono::seconds(5));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace host::platform
