/*
 * Implements the lock with an exclusive flock on the lock file; the winner also binds a listening
 * Unix socket beside it, and a loser gets a Secondary that keeps only the socket path. A later
 * launch's hand_over connects and sends one line, "activate <token>", then reads one reply line.
 * The primary's listen puts a GLib watch on the socket that accepts each pending connection, reads
 * that line, asks on_knock and answers "ok" or "busy <reason>". Values go through one_line, so
 * each message stays one line.
 */
#include "host/platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace host::platform {

namespace {

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must fit together with the terminating NUL that the next line copies, so a path as
  // long as sun_path or longer is refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

constexpr std::string_view kActivate = "activate ";
constexpr std::string_view kBusy = "busy ";

// One line from a connected socket, waiting at most timeout_ms for all of it.
std::string read_line(int fd, int timeout_ms) {
  std::string line;
  // One deadline for the whole line rather than per byte: each poll waits only for the time left,
  // so a peer that trickles bytes still stops at timeout_ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char c;
  // Capped at 4096 bytes, so a peer that never sends a newline cannot grow the line without bound.
  while (line.size() < 4096) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of stream, a read error or the newline ends the line; the newline itself is not kept.
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; on an error
    // the rest of the text is dropped.
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// One line of the exchange: no line break may hide inside a value.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

int listen_on(const std::string& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return -1;
  // We hold the lock, so a socket file left here belongs to an instance that has ended.
  unlink(path.c_str());
  // Non-blocking, so the accept loop in listen ends with an error once no connection is pending
  // instead of blocking the main loop.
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
  // LOCK_NB makes a held lock fail at once instead of waiting; the lock lasts while lock_fd stays
  // open, which is until the destructor.
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    close(lock_fd);
    return std::unique_ptr<SingleInstanceLock>(
        new SingleInstanceLock(Role::Secondary, -1, -1, socket_path));
  }
  // A failed listen leaves socket_fd at -1: the process is still Primary, but listen then does
  // nothing.
  const int socket_fd = listen_on(socket_path);
  return std::unique_ptr<SingleInstanceLock>(
      new SingleInstanceLock(Role::Primary, lock_fd, socket_fd, socket_path));
}

SingleInstanceLock::SingleInstanceLock(Role role, int lock_fd, int socket_fd, std::string socket_path)
    : role_(role), lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

SingleInstanceLock::~SingleInstanceLock() {
  // The watch is removed before the descriptor it polls is closed.
  if (watch_) g_source_remove(watch_);
  if (socket_fd_ >= 0) {
    close(socket_fd_);
    // Only the primary has a socket_fd, so only the owner removes the socket file.
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

std::string SingleInstanceLock::hand_over(const std::string& activation) {
  sockaddr_un addr;
  if (role_ != Role::Secondary || !socket_address(socket_path_, addr)) return {};
  // The first instance may still be between taking the lock and listening: retry briefly.
  for (int attempt = 0; attempt < 40; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      write_all(fd, std::string(kActivate) + one_line(activation) + "\n");
      const std::string answer = read_line(fd, 3000);
      close(fd);
      // Only a reply starting with "busy " counts: "busy a card payment" gives "a card payment",
      // while "ok", a silent peer after 3000 ms or a broken connection all give empty.
      return answer.rfind(kBusy, 0) == 0 ? answer.substr(kBusy.size()) : std::string{};
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

void SingleInstanceLock::listen(KnockHandler on_knock) {
  // Does nothing on a secondary, without a bound socket, or when a watch is already installed.
  if (role_ != Role::Primary || socket_fd_ < 0 || watch_) return;
  on_knock_ = std::move(on_knock);
  watch_ = g_unix_fd_add(
      socket_fd_, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<SingleInstanceLock*>(data);
        for (;;) {
          // Loops until accept4 fails, which on the non-blocking socket includes having no
          // connection left, so one wake-up serves every queued launch.
          const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (client < 0) break;
          // A launch writes its line as soon as it has connected; one that does not is let go.
          std::string request = read_line(client, 500);
          // A line without the prefix is still answered, with an empty activation.
          std::string activation =
              request.rfind(kActivate, 0) == 0 ? request.substr(kActivate.size()) : std::string{};
          // Without a handler, every knock is answered "ok".
          const std::string busy = self->on_knock_ ? self->on_knock_(activation) : std::string{};
          write_all(client, busy.empty() ? std::string("ok\n") : std::string(kBusy) + one_line(busy) + "\n");
          close(client);
        }
        // The watch stays installed until the destructor removes it.
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace host::platform
