#pragma once
// A new version of a file, written beside it under a temporary name and put in its place in one
// rename once it is complete and checked. Until then the file itself stays byte for byte as it
// was; a staged file that is dropped leaves nothing behind.

#include <filesystem>
#include <string_view>

#include "host/platform/plugins/http_client.h"

namespace host::updater {

class StagedFile {
 public:
  // Creates the temporary file in the target's directory; fails when that directory cannot be
  // written (a program installed by the package manager under /usr, for one).
  static Result<StagedFile> create(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  // Removes the temporary file unless it was committed.
  ~StagedFile();

  // Empty on success, else the reason.
  [[nodiscard]] std::string write(std::string_view bytes);
  // Makes the written bytes an executable (mode 0755), flushes them to disk, renames them over
  // the target and flushes the directory. Empty on success, else the reason; on failure the
  // target is untouched.
  [[nodiscard]] std::string commit();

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
