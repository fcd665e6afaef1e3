#pragma once
// How the SSH1 client asks the user: message boxes (event 530) whose
// captions end in " | SSH1", and the callbacks it gives the SSH1 key-file
// reader. The context of the callbacks is the engine.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

class IKwSSH_v1;

inline constexpr char kSsh1CaptionTail[] = " | SSH1";

// The caption gets " | SSH1" unless it already ends so; the button chosen,
// 2 (IDCANCEL) when nobody answered.
int32_t ShowSsh1MessageBox(const char* text, const char* caption, uint32_t flags, IKwSSH_v1* engine);
// The key reader's message callback (context: the engine).
int32_t ShowSsh1KeyMessageBox(const char* text, const char* caption, uint32_t flags, void* engine);
// The key reader's pass-phrase callback: "Please enter the password for the
// following private key file:" and the file's name, caption "Private Key |
// SSH1", masked; false when cancelled or nobody can answer.
bool PromptSsh1KeyPassphrase(IKwByteString& passphrase, const char16_t* path, void* engine);

}  // namespace qvn
