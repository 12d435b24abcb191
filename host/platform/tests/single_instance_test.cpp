#include "host/platform/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "host/platform/glib_main_thread.h"

namespace host::platform {
namespace {

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sormelin-instance-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the default main loop until pred holds, or for as long as a loaded machine can need.
  static bool spin_until(const std::function<bool()>& pred) {
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!pred() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return pred();
  }

  // Hands over from another thread while this one runs the main loop that answers.
  static std::string hand_over_while_spinning(SingleInstanceLock& lock, const std::string& activation) {
    std::atomic<bool> done{false};
    std::string answer;
    std::thread knock([&] {
      answer = lock.hand_over(activation);
      done = true;
    });
    spin_until([&] { return done.load(); });
    knock.join();
    return answer;
  }

  std::string dir_;
};

TEST_F(SingleInstance, LaterLaunchesKnockWithTheirActivationAndHearTheAnswer) {
  auto first = SingleInstanceLock::acquire(dir_, "example.test.App");
  ASSERT_EQ(first->role(), SingleInstanceLock::Role::Primary);
  std::vector<std::string> heard;
  std::string finishing;
  first->listen([&](const std::string& activation) {
    heard.push_back(activation);
    return finishing;
  });

  struct Case {
    const char* activation;
    const char* finishing;
  };
  const Case cases[] = {
      {"launcher-7_TIME123456", ""},
      {"", ""},
      {"_TIME99\nbusy forged", "the register is finishing a card payment"},
  };
  for (const auto& c : cases) {
    finishing = c.finishing;
    auto later = SingleInstanceLock::acquire(dir_, "example.test.App");
    ASSERT_EQ(later->role(), SingleInstanceLock::Role::Secondary);
    auto answer = hand_over_while_spinning(*later, c.activation);
    EXPECT_EQ(answer, c.finishing) << c.activation;
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"launcher-7_TIME123456", "", "_TIME99 busy forged"}));
}

TEST_F(SingleInstance, ALaunchDoesNotHangOnAnInstanceThatDoesNotAnswer) {
  // The lock belongs to a child process that never runs a main loop to answer. It says when it
  // holds the lock, and keeps it until the test closes its end of the pipe.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    auto held = SingleInstanceLock::acquire(dir_, "example.test.App");
    const char role = held->role() == SingleInstanceLock::Role::Primary ? 'P' : 'S';
    if (write(ready[1], &role, 1) != 1) _exit(1);
    char end;
    while (read(release[0], &end, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char role = 0;
  ASSERT_EQ(read(ready[0], &role, 1), 1);
  close(ready[0]);
  ASSERT_EQ(role, 'P');
  auto launch = SingleInstanceLock::acquire(dir_, "example.test.App");
  ASSERT_EQ(launch->role(), SingleInstanceLock::Role::Secondary);
  // The answer's own time limit is 3 s; without one the launch would wait for as long as the
  // child holds the lock.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(launch->hand_over("_TIME1"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  close(release[1]);
  waitpid(child, nullptr, 0);
}

TEST_F(SingleInstance, LockIsFreeAgainOnceTheFirstEnds) {
  {
    auto first = SingleInstanceLock::acquire(dir_, "example.test.App");
    first->listen([](const std::string&) { return std::string{}; });
    ASSERT_EQ(first->role(), SingleInstanceLock::Role::Primary);
  }
  // A socket file left behind by a crash must not stop the next instance from listening.
  auto stale = dir_ + "/example.test.App.sock";
  ASSERT_EQ(std::system(("touch " + stale).c_str()), 0);
  auto next = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_EQ(next->role(), SingleInstanceLock::Role::Primary);
  int knocks = 0;
  next->listen([&](const std::string&) {
    ++knocks;
    return std::string{};
  });
  auto later = SingleInstanceLock::acquire(dir_, "example.test.App");
  hand_over_while_spinning(*later, "");
  EXPECT_EQ(knocks, 1);
}

TEST_F(SingleInstance, UnusableFolderIsAnError) {
  EXPECT_THROW(SingleInstanceLock::acquire("/proc/no-such-dir", "x"), std::runtime_error);
}

TEST(GlibMainThread, PostedTasksRunLaterOnTheLoop) {
  GlibMainThread main_thread;
  std::vector<int> order;
  main_thread.post([&] { order.push_back(1); });
  std::thread([&] { main_thread.post([&] { order.push_back(2); }); }).join();
  EXPECT_TRUE(order.empty());
  const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (order.size() < 2 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace host::platform
