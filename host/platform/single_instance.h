#pragma once
// One instance per profile without a session bus: an exclusive lock file and a local socket in the
// user's runtime folder. The first launch holds the lock for its whole life and listens on the
// socket; a later launch finds the lock held, knocks on the socket so the first brings its window
// forward, and ends.

#include <functional>
#include <memory>
#include <string>

namespace host::platform {

class SingleInstanceLock {
 public:
  enum class Role { Primary, HandedOver };

  // Takes the lock "<dir>/<id>.lock" or, when another process holds it, hands over through
  // "<dir>/<id>.sock". Throws std::runtime_error when the lock file cannot be opened.
  static std::unique_ptr<SingleInstanceLock> acquire(const std::string& dir, const std::string& id);

  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Role role() const { return role_; }

  // Primary only: calls on_knock on the GLib main loop for every later launch.
  void listen(std::function<void()> on_knock);

 private:
  SingleInstanceLock(Role role, int lock_fd, int socket_fd, std::string socket_path);

  Role role_;
  int lock_fd_;
  int socket_fd_;
  std::string socket_path_;
  unsigned watch_ = 0;
  std::function<void()> on_knock_;
};

}  // namespace host::platform
