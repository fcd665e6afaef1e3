#pragma once
// Key pairs added to the Login Agent from their files: either half of a pair
// names it, and the key is read the way a session reads it, asking for the
// pass phrase of an encrypted key.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_string.h"
#include "foundation/mem_block.h"
#include "ssh/session/session_callback.h"

namespace qvn {

inline constexpr uint32_t kPrivateKeyNotFoundText = 510;  // "Paired private key file not found."
inline constexpr uint32_t kPublicKeyNotFoundText = 511;   // "Paired public key file not found."
inline constexpr uint32_t kKeyFileUnusableText = 512;     // "Failed to load file. It's corrupted or ..."

// What reading key files asks of the user.
class AgentKeyFileUi {
 public:
  virtual ~AgentKeyFileUi() = default;
  // The error box of one file: the text of the string, a line break and the
  // detail in parentheses.
  virtual void ShowKeyFileError(uint32_t stringId, const char16_t* detail) = 0;
  // A masked prompt (8-bit text and caption); true with the pass phrase
  // (8-bit) in out, false when cancelled.
  virtual bool AskPassphrase(IKwByteString& out, const char* text, const char* caption) = 0;
  // The key readers' box; gives the button pressed (2 when it cannot be shown).
  virtual int32_t ShowKeyLoadMessage(const char* text, const char* caption, uint32_t style) = 0;
};

// Turns either half of a pair into the private key's path: a path whose
// ".pub" file exists stays; a path ending in ".pub" (any case) loses it when
// that file exists. Otherwise the error box (510 with the private path, 511
// with the ".pub" path) and false.
bool ResolveKeyPairPath(std::u16string& path, AgentKeyFileUi& ui);

// The private keys of the files the user chose: each resolved (a file that
// fails is reported and left out), each pair once, sorted by name.
std::vector<std::u16string> ResolveChosenKeyFiles(const std::vector<std::u16string>& chosen, AgentKeyFileUi& ui);

// One key read from its pair, ready for the store; the id and the secret
// are wiped when the entry goes.
struct AgentKeyEntry {
  std::string kind;  // "ssh-rsa", "ssh-dss", "ssh-rsa1"
  IKwMemBlock id;
  int32_t idLength = 0;
  IKwMemBlock secret;
  int32_t secretLength = 0;
  std::u16string text1;  // the key file's name

  // The store's add request over this entry's bytes.
  IKwAgentRequest AsRequest() const;
};

// Reads the pair of a private key path: an SSH2 key when the ".pub" file is
// an SSH2 public key, else an SSH1 private key file. True with the entry.
// False after box 512 when the files cannot be used, or silently when the
// user cancelled the pass phrase.
bool LoadAgentKeyFile(const std::u16string& privatePath, AgentKeyFileUi& ui, AgentKeyEntry& entry);

}  // namespace qvn
