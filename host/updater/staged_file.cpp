#include "host/updater/staged_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace host::updater {
namespace {

constexpr std::string_view kStagedSuffix = ".update-";
constexpr std::size_t kStagedRandom = 6;  // mkostemp's "XXXXXX"

std::string failed(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// ".name.update-" for target ".../name": the start of every staged file's name.
std::string staged_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + std::string(kStagedSuffix);
}

bool known(const std::filesystem::path& target) { return !target.empty() && target.has_filename(); }

}  // namespace

Status StagedFile::can_replace(const std::filesystem::path& target) {
  if (!known(target)) return fail("the program's file is not known");
  const std::filesystem::path dir = target.parent_path();
  // The effective user's rights, as the rename would meet them; a read-only mount refuses too.
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return fail(failed("cannot write the folder of", target, errno));
  }
  return success();
}

void StagedFile::remove_stale(const std::filesystem::path& target) {
  if (!known(target)) return;
  const std::string prefix = staged_prefix(target);
  std::error_code error;
  std::filesystem::directory_iterator entries(target.parent_path(), error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kStagedRandom || name.compare(0, prefix.size(), prefix) != 0) continue;
    // Only plain files (O_NOFOLLOW: a link of that name is nothing a download made), and only
    // those no process holds locked: a download under way in another process keeps its lock.
    const int fd = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat s {};
    if (fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlink(entry.path().c_str());
    }
    close(fd);
  }
}

Result<StagedFile> StagedFile::create(const std::filesystem::path& target) {
  using Created = Result<StagedFile>;
  if (!known(target)) return fail("the program's file is not known");
  remove_stale(target);
  const std::filesystem::path dir = target.parent_path();
  std::string name = (dir / (staged_prefix(target) + std::string(kStagedRandom, 'X'))).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return fail(failed("cannot write the new version beside", target, errno));
  // Held until the file is closed or the process ends: what tells a stale file from one being
  // written.
  flock(fd, LOCK_EX);
  return Created(StagedFile(fd, std::filesystem::path(buffer.data()), target));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), target_(std::move(other.target_)) {
  other.path_.clear();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

Status StagedFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail("the new version's file is closed");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(failed("cannot write", path_, errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return success();
}

Status StagedFile::commit() {
  if (fd_ < 0) return fail("the new version's file is closed");
  std::string reason;
  if (fchmod(fd_, 0755) != 0) {
    reason = failed("cannot make executable", path_, errno);
  } else if (fsync(fd_) != 0) {
    reason = failed("cannot flush", path_, errno);
  }
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && reason.empty()) reason = failed("cannot close", path_, errno);
  if (reason.empty() && rename(path_.c_str(), target_.c_str()) != 0) {
    reason = failed("cannot put the new version in place of", target_, errno);
  }
  if (!reason.empty()) {
    discard();
    return fail(reason);
  }
  path_.clear();
  // The new file is in place whatever happens here, so a failed flush of the directory is not
  // reported: the page would offer again an install that has already happened.
  const int dir = open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return success();
}

}  // namespace host::updater
