/*
 * Plays back scripted answers: each callback finds its ScriptedKeyUser through the context
 * pointer, records what it was shown, and takes the next answer off the front of a list.
 */
#include "key_file_prompts.h"

#include "platform/code_page.h"
#include "platform/message_box_flags.h"

namespace qvn::test {

bool ScriptedKeyUser::Passphrase(IKwByteString& out, const char16_t* name, void* context) {
  auto* user = static_cast<ScriptedKeyUser*>(context);
  IKwByteString shown;
  shown.AppendWideString(name, CP_UTF8);
  user->prompts.push_back(shown.GetString());
  // With no answers left the prompt is cancelled, so an unexpected extra one cannot hang a test.
  if (user->passphrases.empty()) return false;
  std::optional<std::string> answer = user->passphrases.front();
  // Removed before the check below, so a scripted cancel is used up too.
  user->passphrases.erase(user->passphrases.begin());
  if (!answer) return false;
  out.Assign(answer->data(), static_cast<int32_t>(answer->size()));
  return true;
}

int32_t ScriptedKeyUser::Message(const char* text, const char* caption, uint32_t style, void* context) {
  auto* user = static_cast<ScriptedKeyUser*>(context);
  user->boxes.push_back({text, caption, style});
  if (user->buttons.empty()) return IDCANCEL;
  int button = user->buttons.front();
  user->buttons.erase(user->buttons.begin());
  return button;
}

}  // namespace qvn::test
