#pragma once
// KeyFileAnswers: the user at the pass-phrase prompt and the retry box of
// the key-file readers, scripted: it gives the pass phrase the seed files
// were encrypted with, presses Retry once on the first box and Cancel on
// any later one, so every reader run ends after at most two attempts.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn::fuzz {

inline constexpr char kSeedPassphrase[] = "fuzz-seed";

struct KeyFileAnswers {
  int prompts = 0;
  int boxes = 0;

  static bool Passphrase(IKwByteString& passphrase, const char16_t* displayName, void* context);
  static int32_t Message(const char* text, const char* caption, uint32_t style, void* context);
};

}  // namespace qvn::fuzz
