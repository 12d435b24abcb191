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

// How long a test waits for a process it started to do its part: only a bound for a failure,
// generous enough for a machine loaded with other builds.
constexpr auto kPatience = std::chrono::seconds(30);

std::string read_file(const std::filesystem::path& file) {
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// Waits for a file to appear.
bool appears(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(file);
}

// Waits until a file written by another process holds what is expected (a file that exists may
// still be half written); returns what it last held.
std::string content_once(const std::filesystem::path& file, const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string text = read_file(file);
  while (text != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = read_file(file);
  }
  return text;
}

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
  const std::string expected = "predecessor=first-ended\nvariable=cleared\ndescriptors=0\n";
  EXPECT_EQ(content_once(second, expected), expected);
  std::filesystem::remove(out);
  std::filesystem::remove(second);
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
  EXPECT_EQ(content_once(out + ".second", "new-version\n"), "new-version\n");
  std::filesystem::remove_all(dir);
}

TEST(ProcessRestart, WaitingWithoutAPredecessorReturnsAtOnce) {
  // Far less than the limit, whatever else the machine is doing: it never waited at all.
  const auto start = std::chrono::steady_clock::now();
  wait_for_predecessor(std::chrono::seconds(60));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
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

  // As the AppImage runtime starts it: the image, and the mount the program runs from.
  std::vector<std::string> env_text{"APPIMAGE=" + image.string(), "APPDIR=" + (dir / "mount").string()};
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
  EXPECT_EQ(content_once(out + ".second", "image\n"), "image\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host::platform
