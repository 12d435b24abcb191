#include "host/platform/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

  // Runs the default main loop until pred holds or a second has passed.
  static bool spin_until(const std::function<bool()>& pred) {
    const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (!pred() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return pred();
  }

  std::string dir_;
};

TEST_F(SingleInstance, SecondLaunchKnocksOnTheFirst) {
  auto first = SingleInstanceLock::acquire(dir_, "example.test.App");
  ASSERT_EQ(first->role(), SingleInstanceLock::Role::Primary);
  int knocks = 0;
  first->listen([&] { ++knocks; });

  auto second = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_EQ(second->role(), SingleInstanceLock::Role::HandedOver);
  EXPECT_TRUE(spin_until([&] { return knocks == 1; }));

  auto third = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_EQ(third->role(), SingleInstanceLock::Role::HandedOver);
  EXPECT_TRUE(spin_until([&] { return knocks == 2; }));
}

TEST_F(SingleInstance, AnotherProcessHoldingTheLockGetsTheLaunch) {
  // The lock belongs to a child process; this process must hand over even with no one listening.
  const pid_t child = fork();
  if (child == 0) {
    auto held = SingleInstanceLock::acquire(dir_, "example.test.App");
    sleep(3);
    _exit(held->role() == SingleInstanceLock::Role::Primary ? 0 : 1);
  }
  usleep(300 * 1000);
  auto launch = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_EQ(launch->role(), SingleInstanceLock::Role::HandedOver);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
}

TEST_F(SingleInstance, LockIsFreeAgainOnceTheFirstEnds) {
  {
    auto first = SingleInstanceLock::acquire(dir_, "example.test.App");
    first->listen([] {});
    ASSERT_EQ(first->role(), SingleInstanceLock::Role::Primary);
  }
  // A socket file left behind by a crash must not stop the next instance from listening.
  auto stale = dir_ + "/example.test.App.sock";
  ASSERT_EQ(std::system(("touch " + stale).c_str()), 0);
  auto next = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_EQ(next->role(), SingleInstanceLock::Role::Primary);
  int knocks = 0;
  next->listen([&] { ++knocks; });
  auto later = SingleInstanceLock::acquire(dir_, "example.test.App");
  EXPECT_TRUE(spin_until([&] { return knocks == 1; }));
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
