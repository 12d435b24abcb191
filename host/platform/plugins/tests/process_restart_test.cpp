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
#include <vector>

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

// Waits up to five seconds for a file to appear.
bool appears(const std::filesystem::path& file) {
  for (int i = 0; i < 250 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(file);
}

TEST(ProcessRestart, TheSuccessorIsTheFileThatReplacedTheProgramWhileItRan) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("sormelin-replace-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const auto program = dir / "program";
  std::filesystem::copy_file(SORMELIN_RESTART_HELPER, program);
  std::string exe = program.string();
  std::string out = (dir / "out").string();
  std::string mode = "--after-replace";
  char* argv[] = {exe.data(), out.data(), mode.data(), nullptr};
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(appears(out + ".ready"));

  // An update's way: the new file is written beside and renamed over the running one.
  const auto staged = dir / "program.new";
  std::ofstream(staged) << "#!/bin/sh\necho new-version > \"$1.second\"\n";
  std::filesystem::permissions(staged, std::filesystem::perms::owner_all);
  std::filesystem::rename(staged, program);
  std::ofstream(out + ".go") << "go\n";

  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(appears(out + ".second"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::stringstream text;
  text << std::ifstream(out + ".second").rdbuf();
  EXPECT_EQ(text.str(), "new-version\n");
  std::filesystem::remove_all(dir);
}

TEST(ProcessRestart, WaitingWithoutAPredecessorReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  wait_for_predecessor(std::chrono::seconds(5));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// An AppImage's executable lies in a mount of the image; the image is what an update replaces,
// so the image is what starts again.
TEST(ProcessRestart, TheSuccessorOfAnAppImageIsTheImage) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("sormelin-appimage-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir / "mount");
  const auto program = dir / "mount" / "program";
  std::filesystem::copy_file(SORMELIN_RESTART_HELPER, program);
  const auto image = dir / "Sormelin-POS.AppImage";
  std::ofstream(image) << "#!/bin/sh\necho image > \"$1.second\"\n";
  std::filesystem::permissions(image, std::filesystem::perms::owner_all);

  std::vector<std::string> env_text{"APPIMAGE=" + image.string()};
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = program.string();
  std::string out = (dir / "out").string();
  std::string mode = "--after-replace";
  char* argv[] = {exe.data(), out.data(), mode.data(), nullptr};
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  ASSERT_TRUE(appears(out + ".ready"));
  std::ofstream(out + ".go") << "go\n";
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(appears(out + ".second"));
  std::string text;
  for (int i = 0; i < 250 && text != "image\n"; ++i) {
    std::stringstream read;
    read << std::ifstream(out + ".second").rdbuf();
    text = read.str();
    if (text != "image\n") std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(text, "image\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host::platform
