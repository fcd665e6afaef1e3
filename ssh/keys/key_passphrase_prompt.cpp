#include "ssh/keys/key_passphrase_prompt.h"

#include "platform/code_page.h"

namespace qvn {

void BuildKeyPassphrasePrompt(const char16_t* path, IKwByteString& out) {
  const char16_t* name = path ? path : u"";
  for (const char16_t* p = name; *p; ++p)
    if (*p == u'/' && p[1]) name = p + 1;
  out.AssignCString("Please enter the password for the following private key file:\r\n\r\n> ");
  out.AppendWideString(name, CP_ACP);
}

}  // namespace qvn
