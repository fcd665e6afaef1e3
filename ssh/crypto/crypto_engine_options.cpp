/*
 * Turns the options element into provider choices by clearing the table, running one selector per
 * configured child element and collecting a line of text for those that fail. The lines are shown
 * together in one box at the end, so a failing service does not stop the ones after it.
 */
#include "ssh/crypto/crypto_engine_options.h"

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

std::u16string Ascii(const char* text) {
  std::u16string out;
  // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9
  // where char is signed.
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

}  // namespace

void ApplyCryptoEngineOptions(const IKwXmlNode* element, void* owner) {
  IKwCryptoEngine::ReleaseAll();
  if (!element) return;
  bool silent = element->GetBoolAttribute(u"SilentFallback", false);
  std::u16string failures;

  // The captureless lambdas convert to plain function pointers and give the three selectors one
  // argument order, since the AES selector takes its type first.
  struct Service {
    const char16_t* child;
    const char* label;
    bool (*select)(const std::u16string& name, uint32_t type);
  } services[] = {
      {u"RNG", "RNG", [](const std::u16string& n, uint32_t t) { return IKwCryptoEngine::SelectRngProvider(n, t); }},
      {u"AES", "AES", [](const std::u16string& n, uint32_t t) { return IKwCryptoEngine::SelectAesProvider(t, n); }},
      {u"SHA1", "SHA1", [](const std::u16string& n, uint32_t t) { return IKwCryptoEngine::SelectSha1Provider(n, t); }},
  };
  // In table order, so a later slot can borrow an earlier slot's provider.
  for (const Service& s : services) {
    const IKwXmlNode* child =
        IKwXmlNode::FindPath(nullptr, s.child, const_cast<IKwXmlNode*>(element), false);
    if (!child) continue;
    const char16_t* name = child->GetAttribute(u"Name", nullptr);
    if (!name || !name[0]) continue;
    uint32_t type = static_cast<uint32_t>(child->GetTypeAttribute());
    // The selector runs before silent is looked at, so SilentFallback suppresses the report but
    // not the attempt.
    if (s.select(name, type) || silent) continue;
    char tail[32];
    std::snprintf(tail, sizeof(tail), " (%u)\r\n", type);
    failures += Ascii("> ") + Ascii(s.label) + Ascii(": ") + name + Ascii(tail);
  }
  if (failures.empty()) return;
  std::u16string text = kCryptoEngineBoxHeader + failures;
  MessageBoxW(owner, text.c_str(), kCryptoEngineBoxCaption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace qvn
