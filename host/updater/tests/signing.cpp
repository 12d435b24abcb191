/*
 * Helpers for the updater tests: base64 through libsodium, whole-file reads and writes, a
 * temporary directory that removes itself, and a signing key made and used by running the program
 * at SORMELIN_MINISIGN. Each SigningKey keeps its key pair, its last payload and its last
 * signature in its own directory, so each sign call overwrites the previous one's files.
 */
#include "host/updater/tests/signing.h"

#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace host::updater::testing {
namespace {

// Runs a program and waits for it. args[0] must be the program's path, since execv does no PATH
// search. A failure to start or a nonzero exit throws, naming args[1].
void run(std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Standard input and output go to /dev/null, so the tool never waits on the terminal and adds
    // nothing to the test output.
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + args[1]);
}

}  // namespace

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the terminating NUL that sodium_bin2base64 writes, so one byte is
  // dropped.
  out.resize(out.size() - 1);
  return out;
}

std::string unbase64(const std::string& text) {
  // Decoded bytes are never more than the text's characters, so text.size() is enough room. With
  // no characters to ignore and no end pointer, any character outside the alphabet, a newline
  // included, makes it throw.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64");
  }
  out.resize(length);
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sormelin-updater-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The owner gets full rights back first, so a directory a test made unwritable can still be
  // emptied.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  return names;
}

SigningKey::SigningKey() {
  run({SORMELIN_MINISIGN, "-G", "-W", "-p", (dir_.path() / "key.pub").string(), "-s",
       (dir_.path() / "key.sec").string()});
}

std::string SigningKey::pubkey() const { return base64(read_file(dir_.path() / "key.pub")); }

std::string SigningKey::sign(const std::string& bytes, const std::string& trusted_comment, bool legacy) const {
  const auto file = dir_.path() / "payload";
  write_file(file, bytes);
  return sign_file(file, trusted_comment, legacy);
}

std::string SigningKey::sign_file(const std::filesystem::path& file, const std::string& trusted_comment,
                                  bool legacy) const {
  const auto signature = dir_.path() / "payload.minisig";
  std::vector<std::string> args{SORMELIN_MINISIGN, "-S", "-s", (dir_.path() / "key.sec").string(), "-m",
                                file.string(), "-x", signature.string(), "-t", trusted_comment};
  // "-l" makes the legacy form, signed over the whole file rather than its hash. "-t" sets the
  // trusted comment that the check requires to name the version.
  if (legacy) args.push_back("-l");
  run(args);
  return base64(read_file(signature));
}

}  // namespace host::updater::testing
