/*
 * Binds a loopback socket to a port the kernel chooses and serves it on a thread of its own, one
 * connection at a time. Each connection is read to its end and then appended to received_ under
 * the mutex, and waiters are woken. A byte written to the stop pipe wakes both poll calls, so the
 * destructor can join the thread even while it is blocked.
 */
#include "host/printing/tests/raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace host::printing::testing {

RawListener::RawListener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname below reads the one it chose.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(stop_pipe_) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawListener::~RawListener() {
  (void)!write(stop_pipe_[1], "x", 1);
  thread_.join();
  close(fd_);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

void RawListener::serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Stop wins over a pending connection when both are ready.
    if (fds[1].revents) return;
    int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    std::string bytes;
    char buf[4096];
    for (;;) {
      pollfd cfds[2] = {{conn, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (poll(cfds, 2, -1) < 0) continue;
      // A stop during a connection drops its partial bytes instead of recording them.
      if (cfds[1].revents) {
        close(conn);
        return;
      }
      ssize_t n = read(conn, buf, sizeof buf);
      // Zero (the sender closed) or an error ends the connection, and what was read so far is
      // recorded.
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(conn);
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(bytes));
    changed_.notify_all();
  }
}

bool RawListener::wait_for(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Counts connections, not bytes. It returns true at once if count have already arrived.
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

std::vector<std::string> RawListener::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace host::printing::testing
