#pragma once
// One instance per profile, with or without a session bus: an exclusive lock file and a local
// socket in the user's runtime folder. The first launch holds the lock until its process has
// nothing left to finish and listens on the socket; a later launch finds the lock held and knocks
// on the socket with its activation (so that the first brings its window forward with the
// launch's timestamp), then ends. While the first is finishing its last work with no window, it
// answers a knock with what it is finishing, and the later launch says so.

#include <functional>
#include <memory>
#include <string>

namespace host::platform {

class SingleInstanceLock {
 public:
  enum class Role { Primary, Secondary };

  // Takes the lock "<dir>/<id>.lock"; Secondary when another process holds it. Throws
  // std::runtime_error when the lock file cannot be opened.
  static std::unique_ptr<SingleInstanceLock> acquire(const std::string& dir, const std::string& id);

  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Role role() const { return role_; }

  // Secondary only: knocks on "<dir>/<id>.sock" with this launch's activation token and gives
  // the running instance's answer: what it is finishing, or empty when it took the launch over
  // (also when it could not be reached: the lock proves it runs).
  std::string hand_over(const std::string& activation);

  // Primary only: calls on_knock on the GLib main loop for every later launch, with its
  // activation token. on_knock answers what this process is finishing, or empty when it took
  // the launch over.
  using KnockHandler = std::function<std::string(const std::string& activation)>;
  void listen(KnockHandler on_knock);

 private:
  SingleInstanceLock(Role role, int lock_fd, int socket_fd, std::string socket_path);

  Role role_;
  int lock_fd_;
  int socket_fd_;
  std::string socket_path_;
  unsigned watch_ = 0;
  KnockHandler on_knock_;
};

}  // namespace host::platform
