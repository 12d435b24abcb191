#pragma once
// A new version of a file, written beside it under a temporary name and put in its place in one
// rename once it is complete and checked. Until then the file itself stays byte for byte as it
// was; a staged file that is dropped leaves nothing behind, and one that a killed process left
// is removed by the next process that stages or starts.

#include <filesystem>
#include <string_view>

#include "host/common/result.h"

namespace host::updater {

class StagedFile {
 public:
  // Whether this user may put a new file in place of target: its directory must be writable (it
  // is not for a program installed by the package manager under /usr, nor on a read-only
  // mount). Refuses with the reason.
  static Status can_replace(const std::filesystem::path& target);

  // Removes the staged files of target that no process finishes any more: those a download left
  // when its process was killed or the power went. A file being written stays: its process
  // holds it locked. Files of other names are left alone.
  static void remove_stale(const std::filesystem::path& target);

  // Creates the temporary file in the target's directory, after removing stale ones there;
  // fails when that directory cannot be written.
  static Result<StagedFile> create(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  // Removes the temporary file unless it was committed.
  ~StagedFile();

  Status write(std::string_view bytes);
  // Makes the written bytes an executable (mode 0755), flushes them to disk, renames them over
  // the target and flushes the directory. On failure the target is untouched.
  Status commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  StagedFile(int fd, std::filesystem::path path, std::filesystem::path target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}
  void discard();

  int fd_ = -1;
  std::filesystem::path path_;
  std::filesystem::path target_;
};

}  // namespace host::updater
