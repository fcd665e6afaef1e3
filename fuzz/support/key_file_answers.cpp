#include "fuzz/support/key_file_answers.h"

#include "fuzz/support/fuzz_check.h"
#include "platform/message_box_flags.h"

namespace qvn::fuzz {

bool KeyFileAnswers::Passphrase(IKwByteString& passphrase, const char16_t* displayName, void* context) {
  (void)displayName;
  auto* self = static_cast<KeyFileAnswers*>(context);
  // A reader that keeps asking after its box was cancelled would loop.
  FUZZ_CHECK(++self->prompts <= 3);
  passphrase.AssignCString(kSeedPassphrase);
  return self->prompts <= 2;
}

int32_t KeyFileAnswers::Message(const char* text, const char* caption, uint32_t style, void* context) {
  (void)style;
  FUZZ_CHECK(text && caption);
  auto* self = static_cast<KeyFileAnswers*>(context);
  FUZZ_CHECK(++self->boxes <= 3);
  return self->boxes == 1 ? IDRETRY : IDCANCEL;
}

}  // namespace qvn::fuzz
