/*
 * Routes the SSH1 client's questions to the shared prompt functions, adding the engine's
 * connection parameters and SSH1 captions. Without an engine, message boxes answer as cancelled
 * and the passphrase prompt fails.
 */
#include "ssh/ssh1/ssh1_message_box.h"

#include "ssh/ssh1/ssh1_transport.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_publickey.h"

namespace qvn {

int32_t ShowSsh1MessageBox(const char* text, const char* caption, uint32_t flags, IKwSSH_v1* engine) {
  if (!engine) return 2;
  return ShowProtocolMessageBox(flags, caption, kSsh1CaptionTail, engine->ConnectionParams(), text);
}

// The context must be an IKwSSH_v1 pointer, since the cast is unchecked.
int32_t ShowSsh1KeyMessageBox(const char* text, const char* caption, uint32_t flags, void* engine) {
  return ShowSsh1MessageBox(text, caption, flags, static_cast<IKwSSH_v1*>(engine));
}

bool PromptSsh1KeyPassphrase(IKwByteString& passphrase, const char16_t* path, void* engine) {
  // Emptied first, so the caller finds no old passphrase when there is no engine.
  passphrase.Empty();
  if (!engine) return false;
  return PromptKeyFilePassphrase(passphrase, path, static_cast<IKwSSH_v1*>(engine)->ConnectionParams(),
                                 "Private Key | SSH1");
}

}  // namespace qvn
