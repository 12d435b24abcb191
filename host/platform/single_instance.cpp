#include "host/platform/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace host::platform {

namespace {

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Tells the running instance about this launch. The lock proves it runs, so a knock that cannot be
// delivered (the first instance is still between taking the lock and listening) is retried briefly
// and then given up: this launch ends either way.
void knock(const std::string& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      static const char message[] = "activate\n";
      (void)!write(fd, message, sizeof message - 1);
      close(fd);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int listen_on(const std::string& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return -1;
  // We hold the lock, so a socket file left here belongs to an instance that has ended.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const std::string& dir,
                                                                const std::string& id) {
  const std::string lock_path = dir + "/" + id + ".lock";
  const std::string socket_path = dir + "/" + id + ".sock";
  g_mkdir_with_parents(dir.c_str(), 0700);
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0)
    throw std::runtime_error("cannot open " + lock_path + ": " + std::strerror(errno));
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    close(lock_fd);
    knock(socket_path);
    return std::unique_ptr<SingleInstanceLock>(
        new SingleInstanceLock(Role::HandedOver, -1, -1, socket_path));
  }
  const int socket_fd = listen_on(socket_path);
  return std::unique_ptr<SingleInstanceLock>(
      new SingleInstanceLock(Role::Primary, lock_fd, socket_fd, socket_path));
}

SingleInstanceLock::SingleInstanceLock(Role role, int lock_fd, int socket_fd, std::string socket_path)
    : role_(role), lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (watch_) g_source_remove(watch_);
  if (socket_fd_ >= 0) {
    close(socket_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

void SingleInstanceLock::listen(std::function<void()> on_knock) {
  if (role_ != Role::Primary || socket_fd_ < 0 || watch_) return;
  on_knock_ = std::move(on_knock);
  watch_ = g_unix_fd_add(
      socket_fd_, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<SingleInstanceLock*>(data);
        for (;;) {
          const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (client < 0) break;
          close(client);
          if (self->on_knock_) self->on_knock_();
        }
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace host::platform
