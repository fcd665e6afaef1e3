/*
 * Fills the six SSH2 algorithm groups of a session from the SSH element of a profile.
 * ReadSshAlgorithmPrefs clears the key file names, then calls ReadGroup once per group, which
 * either parses the listed methods or falls back to the default order. The groups do not depend on
 * one another.
 */
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"

#include <cstddef>
#include <string_view>

#include "foundation/byte_string.h"
#include "platform/code_page.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"

namespace qvn {

namespace {

void ReadGroup(IKwXmlNode* sshElement, const char16_t* elementName, int group, uint8_t* out, int slots,
               IKwSsh2AlgorithmPrefs* keyFiles) {
  IKwXmlNode* element = sshElement ? IKwXmlNode::FindPath(nullptr, elementName, sshElement, false) : nullptr;
  // Only the UserAuth call passes keyFiles. If that element is missing, the names stay empty from
  // the clearing in ReadSshAlgorithmPrefs.
  if (element && keyFiles) {
    keyFiles->publicKeyFile.Reassign(element->GetAttribute(u"KeyFile_publickey", u""));
    keyFiles->hostBasedKeyFile.Reassign(element->GetAttribute(u"KeyFile_hostbased", u""));
  }
  IKwByteString methods;
  if (element) methods.AssignWide(element->GetAttribute(u"Methods", nullptr), -1, CP_ACP);
  if (methods.IsEmpty()) {
    FillDefaultAlgorithmPrefs(out, slots, group);
  } else {
    ParseAlgorithmPrefs(std::string_view(methods.GetString(), size_t(methods.length)), out, group, slots);
  }
}

}  // namespace

void ReadSshAlgorithmPrefs(IKwSessionSettings& settings, IKwXmlNode* sshElement) {
  IKwSsh2AlgorithmPrefs& p = settings.ssh2Prefs;
  p.publicKeyFile.FreeBuffer();
  p.hostBasedKeyFile.FreeBuffer();
  // The slots are single bytes, so sizeof gives their number; this holds only while the fields are
  // true arrays and not pointers.
  ReadGroup(sshElement, u"UserAuth", kAlgorithmGroupUserAuth, p.userAuth, int(sizeof(p.userAuth)), &p);
  ReadGroup(sshElement, u"KeyExchange", kAlgorithmGroupKeyExchange, p.keyExchange, int(sizeof(p.keyExchange)),
            nullptr);
  ReadGroup(sshElement, u"HostKeyType", kAlgorithmGroupHostKey, p.hostKey, int(sizeof(p.hostKey)), nullptr);
  ReadGroup(sshElement, u"Cipher", kAlgorithmGroupCipher, p.cipher, int(sizeof(p.cipher)), nullptr);
  ReadGroup(sshElement, u"MAC", kAlgorithmGroupMac, p.mac, int(sizeof(p.mac)), nullptr);
  ReadGroup(sshElement, u"Compression", kAlgorithmGroupCompression, p.compression, int(sizeof(p.compression)),
            nullptr);
}

}  // namespace qvn
