#pragma once
// Checks a download against a minisign signature made with the update-signing key. Both arrive
// as base64 of their files' text: the public key file ("untrusted comment: …" and a key line)
// and the signature file (its comment, the signature line, "trusted comment: …" and the global
// signature line). The bytes are fed in as they arrive; nothing may use them before finish()
// has said they are what was signed.

#include <memory>
#include <string>
#include <string_view>

#include "host/platform/plugins/http_client.h"

namespace host::updater {

class SignatureCheck {
 public:
  // Refuses, before any byte is read: a key or signature not in minisign's form, a signature by
  // another key, and a trusted comment whose global signature does not verify.
  static Result<SignatureCheck> prepare(std::string_view pubkey_base64,
                                                  std::string_view signature_base64);

  SignatureCheck(SignatureCheck&&) noexcept;
  SignatureCheck& operator=(SignatureCheck&&) noexcept;
  ~SignatureCheck();

  void update(std::string_view bytes);
  // Empty when the bytes fed in are exactly the signed ones, else the reason they are not.
  [[nodiscard]] std::string finish();

 private:
  struct State;
  explicit SignatureCheck(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace host::updater
