#include "host/updater/signature_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "host/updater/tests/signing.h"

namespace host::updater {
namespace {

using namespace testing;

// The key file of `other` with the key id of `signer`: the same id, another key.
std::string same_id_other_key(const SigningKey& signer, const SigningKey& other) {
  auto key_line = [](const std::string& pubkey) {
    const std::string text = unbase64(pubkey);
    const auto start = text.find('\n') + 1;
    return std::pair{text.substr(0, start), unbase64(text.substr(start, text.find('\n', start) - start))};
  };
  auto [comment, theirs] = key_line(other.pubkey());
  const std::string ours = key_line(signer.pubkey()).second;
  theirs.replace(2, 8, ours.substr(2, 8));
  return base64(comment + base64(theirs) + "\n");
}

std::string edit_signature_text(const std::string& signature, const std::string& from, const std::string& to) {
  std::string text = unbase64(signature);
  text.replace(text.find(from), from.size(), to);
  return base64(text);
}

constexpr const char* kVersion = "1.1.7";
const std::string kComment = "Sormelin POS 1.1.7";

// Feeds message in uneven pieces, as a download arrives, into the file the download goes to,
// and gives the verdict: empty when accepted, else the refusal.
std::string check_download(SignatureCheck& check, const std::string& message, const TempDir& dir) {
  const auto file = dir.path() / "download";
  for (std::size_t at = 0; at < message.size(); at += 70001) {
    check.update(std::string_view(message).substr(at, 70001));
  }
  write_file(file, message);
  const Status verdict = check.finish(file);
  return verdict.ok() ? "" : verdict.error();
}

struct Case {
  const char* name;
  std::string pubkey;
  std::string signature;
  std::string message;
  // Empty: accepted. Otherwise the refusal.
  std::string refusal;
  // The refusal comes before any byte is read: nothing is downloaded for it.
  bool before_reading = false;
};

TEST(SignatureCheck, AcceptsExactlyTheBytesTheKeySigned) {
  const SigningKey key;
  const SigningKey other;
  const std::string payload(300000, 'x');
  std::string changed = payload;
  changed[123456] = 'y';
  const std::string hashed = key.sign(payload, kComment);
  const std::string legacy = key.sign(payload, kComment, true);
  const std::string bad_signature = "the update's signature does not verify";
  const std::string bad_comment = "the update signature's trusted comment does not verify";

  const std::vector<Case> cases = {
      {"prehashed signature", key.pubkey(), hashed, payload, ""},
      {"legacy signature", key.pubkey(), legacy, payload, ""},
      {"one byte changed, prehashed", key.pubkey(), hashed, changed, bad_signature},
      {"one byte changed, legacy", key.pubkey(), legacy, changed, bad_signature},
      {"one byte missing", key.pubkey(), hashed, payload.substr(1), bad_signature},
      {"signed by another key", other.pubkey(), hashed, payload, "the update is signed with another key", true},
      {"another key under the same id", same_id_other_key(key, other), hashed, payload, bad_comment, true},
      {"edited trusted comment", key.pubkey(),
       edit_signature_text(hashed, "Sormelin POS", "Sormelin PoS"), payload, bad_comment, true},
      {"truncated signature", key.pubkey(), base64(unbase64(hashed).substr(0, 150)), payload,
       "the update signature is not a minisign signature", true},
      {"signature that is not base64", key.pubkey(), "not base64!", payload,
       "the update signature is not a minisign signature", true},
      {"garbage key", base64("untrusted comment: a key\nRWQgarbage\n"), hashed, payload,
       "the update key is not a minisign public key", true},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto check = SignatureCheck::prepare(c.pubkey, c.signature, kVersion);
    EXPECT_EQ(!check.ok(), c.before_reading);
    const std::string refusal = check.ok() ? check_download(check.value(), c.message, dir) : check.error();
    EXPECT_EQ(refusal, c.refusal);
  }
}

// The trusted comment is signed with the release, so a signed older release served under a newer
// version in the manifest is found out by the version its comment names.
TEST(SignatureCheck, TheTrustedCommentMustNameTheManifestsVersionAsAWholeWord) {
  const SigningKey key;
  const std::string payload = "the release";
  const std::string refusal = "the update signature's trusted comment does not name version 1.1.7";
  const std::vector<std::pair<std::string, bool>> comments = {
      {"Sormelin POS 1.1.7", true},
      {"1.1.7", true},
      {"Sormelin POS 1.1.7.", true},
      {"release=1.1.7\tfile:Sormelin-POS.AppImage", true},
      {"Sormelin POS 1.1.6", false},
      {"Sormelin POS 1.1.70", false},
      {"Sormelin POS 11.1.7", false},
      {"Sormelin POS 1.1.7.1", false},
      {"Sormelin POS 1.1.7-beta", false},
      {"Sormelin POS v1.1.7", false},
      {"timestamp:1700000000\tfile:payload\thashed", false},
  };
  const TempDir dir;
  for (const auto& [comment, accepted] : comments) {
    SCOPED_TRACE(comment);
    auto check = SignatureCheck::prepare(key.pubkey(), key.sign(payload, comment), kVersion);
    if (!accepted) {
      EXPECT_EQ(check.ok() ? "" : check.error(), refusal);
      continue;
    }
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(check_download(check.value(), payload, dir), "");
  }
}

// The current private data of this process (heap and other writable memory of its own), in bytes.
std::uint64_t data_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// A legacy signature covers the whole file, not its hash. A download of 200 MB is checked in a
// child process whose own memory may grow by 64 MB at most; a mapping of that size is refused
// there, so the check cannot have held the download in memory.
TEST(SignatureCheck, ALegacySignatureOfALargeDownloadIsCheckedInBoundedMemory) {
  const SigningKey key;
  const TempDir dir;
  const auto file = dir.path() / "download";
  constexpr std::size_t kSize = 200u << 20;
  {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < kSize >> 20; ++i) {
      block[i % block.size()] = static_cast<char>(i);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const std::string signature = key.sign_file(file, kComment, true);
  auto check = SignatureCheck::prepare(key.pubkey(), signature, kVersion);
  ASSERT_TRUE(check.ok()) << check.error();

  const pid_t child = fork();
  if (child == 0) {
    constexpr std::uint64_t kGrowth = 64u << 20;
    const rlimit limit{data_bytes() + kGrowth, data_bytes() + kGrowth};
    if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(10);
    // The bound holds: memory of the download's size cannot be had here.
    void* large = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (large != MAP_FAILED) _exit(11);
    // Fed as a download arrives, in pieces.
    {
      const int fd = open(file.c_str(), O_RDONLY);
      std::vector<char> piece(1 << 16);
      for (ssize_t n; (n = read(fd, piece.data(), piece.size())) > 0;) {
        check.value().update(std::string_view(piece.data(), static_cast<std::size_t>(n)));
      }
      close(fd);
    }
    _exit(check.value().finish(file).ok() ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: the limit holds nothing back, 12: refused";
}

}  // namespace
}  // namespace host::updater
