#pragma once
// Checks a download against a minisign signature made with the update-signing key. Both arrive
// as base64 of their files' text: the public key file ("untrusted comment: …" and a key line)
// and the signature file (its comment, the signature line, "trusted comment: …" and the global
// signature line). The bytes are fed in as they arrive; nothing may use them before finish()
// has said they are what was signed.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "host/common/result.h"

namespace host::updater {

class SignatureCheck {
 public:
  // Refuses, before any byte is read: a key or signature not in minisign's form, a signature by
  // another key, a trusted comment whose global signature does not verify, and one that does not
  // name `version` as a whole word (a signed older release served as this one).
  static Result<SignatureCheck> prepare(std::string_view pubkey_base64, std::string_view signature_base64,
                                        std::string_view version);

  SignatureCheck(SignatureCheck&&) noexcept;
  SignatureCheck& operator=(SignatureCheck&&) noexcept;
  ~SignatureCheck();

  // The next bytes of the download.
  void update(std::string_view bytes);
  // Succeeds when the download is exactly the signed bytes. `written` is the file the bytes fed
  // in went to: the legacy form signs the whole file rather than its hash, so that form is
  // checked from the file, mapped rather than read into memory.
  Status finish(const std::filesystem::path& written);

 private:
  struct State;
  explicit SignatureCheck(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace host::updater
