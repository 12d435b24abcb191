#include "host/updater/signature_check.h"

#include <gtest/gtest.h>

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
  const std::string hashed = key.sign(payload);
  const std::string legacy = key.sign(payload, true);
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
       edit_signature_text(hashed, "release for the register", "release for the registeR"), payload, bad_comment,
       true},
      {"truncated signature", key.pubkey(), base64(unbase64(hashed).substr(0, 150)), payload,
       "the update signature is not a minisign signature", true},
      {"signature that is not base64", key.pubkey(), "not base64!", payload,
       "the update signature is not a minisign signature", true},
      {"garbage key", base64("untrusted comment: a key\nRWQgarbage\n"), hashed, payload,
       "the update key is not a minisign public key", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto check = SignatureCheck::prepare(c.pubkey, c.signature);
    EXPECT_EQ(!check.ok(), c.before_reading);
    std::string refusal = check.ok() ? "" : check.error();
    if (check.ok()) {
      // Fed in uneven pieces, as a download arrives.
      for (std::size_t at = 0; at < c.message.size(); at += 70001) {
        check.value().update(std::string_view(c.message).substr(at, 70001));
      }
      refusal = check.value().finish();
    }
    EXPECT_EQ(refusal, c.refusal);
  }
}

}  // namespace
}  // namespace host::updater
