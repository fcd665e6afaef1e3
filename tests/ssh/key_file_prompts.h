#pragma once
// A scripted user for the key-file readers: answers pass-phrase prompts
// from a list (an empty optional cancels) and message boxes with a button
// list, recording what was asked.

#include <optional>
#include <string>
#include <vector>

#include "foundation/byte_string.h"

namespace qvn::test {

struct ScriptedKeyUser {
  std::vector<std::optional<std::string>> passphrases;
  std::vector<int> buttons;
  std::vector<std::string> prompts;  // the names the prompts showed (UTF-8)
  struct Box {
    std::string text, caption;
    uint32_t style;
  };
  std::vector<Box> boxes;

  static bool Passphrase(IKwByteString& out, const char16_t* name, void* context);
  static int32_t Message(const char* text, const char* caption, uint32_t style, void* context);
};

}  // namespace qvn::test
