/*
 * Checks downloads against minisign signatures. prepare parses the public key and the signature,
 * which are both base64 of minisign's text files, and requires their key ids to match. It then
 * verifies the global signature over the signature and the trusted comment, requires that comment
 * to name the expected version, and starts a BLAKE2b-512 hash. update takes the downloaded pieces
 * in order and hashes them only for the prehashed form. finish is called once on the written file
 * and verifies either the hash or the whole file.
 */
#include "host/updater/signature_check.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace host::updater {
namespace {

using Bytes = std::vector<unsigned char>;
// Length of the key id that ties a signature to its public key.
constexpr std::size_t kIdSize = 8;

const std::string kBadKey = "the update key is not a minisign public key";
const std::string kBadSignature = "the update signature is not a minisign signature";

bool sodium_ready() {
  // sodium_init gives 0 on first success and 1 when already started, and is run once through the
  // static.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict base64 ("ignore" names characters skipped between the encoded ones).
std::optional<Bytes> from_base64(std::string_view text, const char* ignore = nullptr) {
  // Every 4 encoded characters give 3 bytes; the 3 extra bytes leave room for skipped characters
  // and padding, e.g. 8 characters reserve 9 bytes.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // end must reach the end of the text, so anything the decoder stops at, such as trailing junk or
  // whitespace not listed in ignore, makes the text invalid.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines, without their line ends; a last line without one counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Lines ending in CR LF lose the CR as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A final '\n' leaves the text empty and ends the loop, so "a\nb\n" gives two lines, not
    // three.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

struct PublicKey {
  std::array<unsigned char, kIdSize> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

std::optional<PublicKey> parse_key(std::string_view base64) {
  // The outer base64 may be wrapped across lines and spaces; the inner lines may not.
  const auto text = from_base64(base64, "\r\n ");
  if (!text) return std::nullopt;
  const auto lines = lines_of({reinterpret_cast<const char*>(text->data()), text->size()});
  // A key file is exactly a comment line and a key line.
  if (lines.size() != 2 || !starts_with(lines[0], "untrusted comment:")) return std::nullopt;
  const auto line = from_base64(lines[1]);
  // The key line is "Ed", the 8-byte id and the 32-byte Ed25519 key: 42 bytes.
  if (!line || line->size() != 2 + kIdSize + crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  if ((*line)[0] != 'E' || (*line)[1] != 'd') return std::nullopt;
  PublicKey key;
  std::memcpy(key.id.data(), line->data() + 2, kIdSize);
  std::memcpy(key.key.data(), line->data() + 2 + kIdSize, key.key.size());
  return key;
}

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  std::array<unsigned char, kIdSize> id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global{};
};

std::optional<Signature> parse_signature(std::string_view base64) {
  const auto text = from_base64(base64, "\r\n ");
  if (!text) return std::nullopt;
  auto lines = lines_of({reinterpret_cast<const char*>(text->data()), text->size()});
  // A signature file has four lines: comment, signature, trusted comment, global signature.
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:")) return std::nullopt;
  constexpr std::string_view trusted = "trusted comment: ";
  if (!starts_with(lines[2], trusted)) return std::nullopt;
  const auto line = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // "E" plus the form letter, the 8-byte id and a 64-byte signature: 74 bytes.
  if (!line || line->size() != 2 + kIdSize + crypto_sign_BYTES) return std::nullopt;
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  Signature s;
  if ((*line)[0] != 'E' || ((*line)[1] != 'D' && (*line)[1] != 'd')) return std::nullopt;
  // 'D' marks the prehashed form and 'd' the legacy form, which signs the file itself.
  s.prehashed = (*line)[1] == 'D';
  std::memcpy(s.id.data(), line->data() + 2, kIdSize);
  std::memcpy(s.signature.data(), line->data() + 2 + kIdSize, s.signature.size());
  s.trusted_comment = std::string(lines[2].substr(trusted.size()));
  std::memcpy(s.global.data(), global->data(), s.global.size());
  return s;
}

// Whether text holds version as a whole word: not inside a longer version or word, so "1.1.7"
// is not found in "11.1.7", "1.1.70", "1.1.7.1" or "1.1.7-beta", while "Sormelin POS 1.1.7." has
// it.
bool names_version(std::string_view text, std::string_view version) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Searching from at + 1 tries every occurrence, so a rejected first match does not hide a later
  // one.
  for (auto at = text.find(version); at != std::string_view::npos; at = text.find(version, at + 1)) {
    const std::size_t end = at + version.size();
    // A letter, digit, underscore or dot just before the match means it is part of a longer word
    // or version.
    if (at > 0 && (word(text[at - 1]) || text[at - 1] == '.')) continue;
    if (end < text.size()) {
      const char next = text[end];
      if (word(next)) continue;
      const bool continues = next == '.' || next == '-' || next == '+';
      if (continues && end + 1 < text.size() && word(text[end + 1])) continue;
    }
    return true;
  }
  return false;
}

// Verifies the legacy form's signature over the whole file, mapped into memory read-only: its
// pages come from the file and go back to it, so a download of any size needs no memory of its own.
Status verify_file(const unsigned char* signature, const unsigned char* key, const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot read " + file.string() + ": " + std::strerror(errno));
  struct stat s {};
  if (fstat(fd, &s) != 0) {
    const int error = errno;
    close(fd);
    return fail("cannot read " + file.string() + ": " + std::strerror(error));
  }
  const auto size = static_cast<std::size_t>(s.st_size);
  void* bytes = nullptr;
  // mmap rejects a length of zero, so an empty file is verified against a static byte with size 0.
  if (size > 0) {
    bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
      const int error = errno;
      close(fd);
      return fail("cannot read " + file.string() + ": " + std::strerror(error));
    }
    madvise(bytes, size, MADV_SEQUENTIAL);
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  static const unsigned char nothing = 0;
  const int verdict = crypto_sign_verify_detached(
      signature, bytes ? static_cast<const unsigned char*>(bytes) : &nothing, size, key);
  if (bytes) munmap(bytes, size);
  if (verdict != 0) return fail("the update's signature does not verify");
  return success();
}

}  // namespace

// Kept behind a pointer so SignatureCheck can be moved; update and finish require state_ to be
// set, as prepare makes it.
struct SignatureCheck::State {
  PublicKey key;
  Signature signature;
  crypto_generichash_state hash;
};

SignatureCheck::SignatureCheck(std::unique_ptr<State> state) : state_(std::move(state)) {}
SignatureCheck::SignatureCheck(SignatureCheck&&) noexcept = default;
SignatureCheck& SignatureCheck::operator=(SignatureCheck&&) noexcept = default;
SignatureCheck::~SignatureCheck() = default;

Result<SignatureCheck> SignatureCheck::prepare(std::string_view pubkey_base64, std::string_view signature_base64,
                                               std::string_view version) {
  using Prepared = Result<SignatureCheck>;
  if (!sodium_ready()) return fail("the signature library could not start");
  auto key = parse_key(pubkey_base64);
  if (!key) return fail(kBadKey);
  auto signature = parse_signature(signature_base64);
  if (!signature) return fail(kBadSignature);
  // Comparing ids before any cryptography gives a plain message when the wrong key is used.
  if (signature->id != key->id) return fail("the update is signed with another key");
  // The global signature covers the signature bytes followed directly by the trusted comment text,
  // so this buffer is built in that order.
  Bytes signed_comment(signature->signature.begin(), signature->signature.end());
  signed_comment.insert(signed_comment.end(), signature->trusted_comment.begin(),
                        signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global.data(), signed_comment.data(), signed_comment.size(),
                                  key->key.data()) != 0) {
    return fail("the update signature's trusted comment does not verify");
  }
  // This ties the signature to the version the manifest announces, so a validly signed file of
  // another release does not pass as this one.
  if (!names_version(signature->trusted_comment, version)) {
    return fail("the update signature's trusted comment does not name version " + std::string(version));
  }
  auto state = std::make_unique<State>();
  state->key = *key;
  state->signature = std::move(*signature);
  // Unkeyed, with the 64-byte output the prehashed form signs.
  crypto_generichash_init(&state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
  return Prepared(SignatureCheck(std::move(state)));
}

void SignatureCheck::update(std::string_view bytes) {
  // The legacy form is checked from the file at the end.
  if (!state_->signature.prehashed) return;
  // Pieces must arrive in file order, since the hash depends on it.
  crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Status SignatureCheck::finish(const std::filesystem::path& written) {
  const Signature& s = state_->signature;
  // The legacy form reads the file at written, so it must be complete on disk by now.
  if (!s.prehashed) return verify_file(s.signature.data(), state_->key.key.data(), written);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  // The hash can only be finalized once, so finish is called once per check.
  crypto_generichash_final(&state_->hash, digest.data(), digest.size());
  if (crypto_sign_verify_detached(s.signature.data(), digest.data(), digest.size(), state_->key.key.data()) != 0) {
    return fail("the update's signature does not verify");
  }
  return success();
}

}  // namespace host::updater
