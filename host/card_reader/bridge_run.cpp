#include "host/card_reader/bridge_run.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "host/card_reader/messages.h"
#include "host/card_reader/process.h"

namespace host::card_reader {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Standard output, kept up to a cap. What comes beyond the cap is read and dropped, so a chatty
// program never blocks on a full pipe; a line cut by the cap is dropped too.
class Output {
 public:
  explicit Output(std::size_t cap) : cap_(cap) {}
  void append(const char* data, std::size_t n) {
    const std::size_t room = cap_ - std::min(cap_, bytes_.size());
    bytes_.append(data, std::min(room, n));
    if (n > room) overflowed_ = true;
  }
  std::string_view text() const {
    std::string_view all = bytes_;
    if (!overflowed_) return all;
    const auto end = all.rfind('\n');
    return end == std::string_view::npos ? std::string_view{} : all.substr(0, end + 1);
  }

 private:
  std::size_t cap_;
  std::string bytes_;
  bool overflowed_ = false;
};

// Reads what is there now; false at end of file or a broken pipe.
bool read_available(int fd, Output& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

BridgeFailure stop(Process& process, BridgeFailure failure) {
  process.kill_group();
  process.close_stdin();
  process.close_stdout();
  process.reap();
  return failure;
}

}  // namespace

BridgeResult find_reply(std::string_view output) {
  const BridgeFailure invalid{messages::kInvalidReply, true};
  if (!is_utf8(output)) return host::fail(invalid);
  while (!output.empty()) {
    const auto end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() != '{') continue;
    // The first such line decides; a later line never rescues a bad one.
    auto reply = nlohmann::ordered_json::parse(line, nullptr, false);
    if (reply.is_object() && reply.contains("outcome") && reply["outcome"].is_string()) return reply;
    return host::fail(invalid);
  }
  return host::fail(invalid);
}

BridgeResult bridge_process_io(const std::filesystem::path& program, std::string_view request,
                               milliseconds deadline, const BridgeLimits& limits) {
  auto spawned = spawn({program, program.parent_path()});
  if (!spawned.ok()) {
    return host::fail(BridgeFailure{messages::kStartFailed + spawned.error().text, false});
  }
  Process& process = *spawned.value();

  const auto give_up_at = Clock::now() + deadline;
  std::optional<Clock::time_point> exited_at;
  bool leftovers_killed = false;
  std::size_t written = 0;
  Output output(limits.output_cap);

  // Writing and reading share one loop, so a program that prints before it reads can never
  // deadlock against the host.
  for (;;) {
    if (process.stdin_fd() >= 0 && written == request.size()) process.close_stdin();
    const bool writing = process.stdin_fd() >= 0;
    const bool reading = process.stdout_fd() >= 0;
    if (!writing && !reading) break;

    const auto now = Clock::now();
    if (now >= give_up_at) {
      // An unfinished request cannot have been taken: the program sees it end only at the close.
      if (writing) return host::fail(stop(process, {std::string(messages::kWriteFailed) + messages::kTimedOut, false}));
      return host::fail(stop(process, {messages::kTimedOut, true}));
    }
    if (exited_at && !leftovers_killed && now >= *exited_at + limits.drain_after_exit) {
      // The program has ended but something it started still holds the pipes open.
      process.kill_group();
      leftovers_killed = true;
    }

    auto wake_at = give_up_at;
    if (exited_at && !leftovers_killed) wake_at = std::min(wake_at, *exited_at + limits.drain_after_exit);
    auto timeout = std::chrono::duration_cast<milliseconds>(wake_at - now) + milliseconds(1);
    if (!exited_at && process.exit_fd() < 0) timeout = std::min(timeout, milliseconds(10));

    pollfd fds[3];
    nfds_t count = 0;
    int in_slot = -1, out_slot = -1, exit_slot = -1;
    if (writing) fds[in_slot = static_cast<int>(count++)] = {process.stdin_fd(), POLLOUT, 0};
    if (reading) fds[out_slot = static_cast<int>(count++)] = {process.stdout_fd(), POLLIN, 0};
    if (!exited_at && process.exit_fd() >= 0) fds[exit_slot = static_cast<int>(count++)] = {process.exit_fd(), POLLIN, 0};
    if (poll(fds, count, static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
      return host::fail(stop(process, {messages::kTimedOut, true}));
    }

    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      const ssize_t n = ::write(process.stdin_fd(), request.data() + written, request.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return host::fail(stop(process, {messages::kWriteFailed + system_text(errno), false}));
      }
    }
    if (out_slot >= 0 && fds[out_slot].revents != 0 && !read_available(process.stdout_fd(), output)) {
      process.close_stdout();
    }
    if (!exited_at && (exit_slot >= 0 ? fds[exit_slot].revents != 0 : process.has_exited())) {
      exited_at = Clock::now();
    }
  }

  // The output is complete. A program that lingers after it is stopped, not waited for.
  if (!process.wait_for(limits.exit_wait)) process.kill_group();
  process.reap();
  return find_reply(output.text());
}

}  // namespace host::card_reader
