#pragma once
// Update-signing keys made at test time with the minisign tool, and the texts the updater takes:
// base64 of the public key file and of a signature file.

#include <filesystem>
#include <string>
#include <vector>

namespace host::updater::testing {

std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // The names in the directory.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

class SigningKey {
 public:
  SigningKey();
  // Base64 of the public key file's text, as the configuration holds it.
  std::string pubkey() const;
  // Base64 of the signature file's text for these bytes with this trusted comment (the release
  // names its version there); legacy signs the bytes themselves rather than their hash.
  std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const;
  // The same for a file, which may be too large to hold in memory.
  std::string sign_file(const std::filesystem::path& file, const std::string& trusted_comment,
                        bool legacy = false) const;

 private:
  TempDir dir_;
};

}  // namespace host::updater::testing
