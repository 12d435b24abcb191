#include "host/updater/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace host::updater {
namespace {

std::string failed(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

Result<StagedFile> StagedFile::create(const std::filesystem::path& target) {
  using Created = Result<StagedFile>;
  if (target.empty() || !target.has_filename()) return fail("the program's file is not known");
  const std::filesystem::path dir = target.parent_path();
  std::string name = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return fail(failed("cannot write the new version beside", target, errno));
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

std::string StagedFile::write(std::string_view bytes) {
  if (fd_ < 0) return "the new version's file is closed";
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot write", path_, errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string StagedFile::commit() {
  if (fd_ < 0) return "the new version's file is closed";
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
    return reason;
  }
  path_.clear();
  // The new file is in place whatever happens here, so a failed flush of the directory is not
  // reported: the page would offer again an install that has already happened.
  const int dir = open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace host::updater
