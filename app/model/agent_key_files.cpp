/*
 * Turns chosen files into private key paths and reads each pair into an entry for the agent's
 * store. Paths are resolved first, because loading expects the private half and appends ".pub"
 * itself. The public file then decides the format: if it reads as an SSH2 key, the SSH2 loader
 * runs, otherwise the SSH1 loader. Both reach the user through the same two callbacks, which get
 * the AgentKeyFileUi as their context pointer.
 */
#include "app/model/agent_key_files.h"

#include <algorithm>

#include "foundation/file_paths.h"
#include "foundation/wide_string.h"
#include "platform/string_compare.h"
#include "ssh/keys/key_file_callbacks.h"
#include "ssh/keys/key_passphrase_prompt.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/public_key_file.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/keys/ssh1_private_key_file.h"

namespace qvn {
namespace {

constexpr char16_t kPublicSuffix[] = u".pub";

bool EndsWithPubIgnoringCase(const std::u16string& path) {
  // A path that is just ".pub" does not count, since cutting the suffix would leave an empty
  // private path.
  if (path.size() <= 4) return false;
  std::u16string tail = path.substr(path.size() - 4);
  for (char16_t& c : tail)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return tail == kPublicSuffix;
}

std::u16string FileNamePart(const std::u16string& path) {
  size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Adapts the readers' plain function callback to the interface. The context must be the
// AgentKeyFileUi that the loaders pass as &ui; without it or a path the result is false, the same
// as a cancelled prompt.
bool PromptKeyPassphrase(IKwByteString& out, const char16_t* path, void* context) {
  if (!path || !context) return false;
  IKwByteString text;
  BuildKeyPassphrasePrompt(path, text);
  return static_cast<AgentKeyFileUi*>(context)->AskPassphrase(out, text.GetString(), kPrivateKeyCaption);
}

int32_t ShowKeyLoadMessage(const char* text, const char* caption, uint32_t style, void* context) {
  if (!context) return 2;
  return static_cast<AgentKeyFileUi*>(context)->ShowKeyLoadMessage(text, caption, style);
}

// Takes the kind and id from the public file and the secret from the private one. The entry is
// written only once the private key has loaded, and status only on failure.
bool LoadSsh2Pair(const std::u16string& privatePath, const IKwPublicKeyFile& publicKey, AgentKeyFileUi& ui,
                  AgentKeyEntry& entry, int32_t& status) {
  IKwPrivateKeyFile holder;
  if (!LoadPrivateKeyFile(holder, PromptKeyPassphrase, ShowKeyLoadMessage, &ui, privatePath.c_str()) ||
      !holder.key) {
    status = holder.status;
    return false;
  }
  entry.kind.assign(publicKey.keyType.GetString(), static_cast<size_t>(publicKey.keyType.length));
  // The length is set only after the block has been resized, so a fresh entry without a blob keeps
  // idLength 0.
  if (publicKey.blobLength > 0 && entry.id.Resize(0, publicKey.blobLength)) {
    std::copy_n(publicKey.blob.data, publicKey.blobLength, entry.id.data);
    entry.idLength = publicKey.blobLength;
  }
  entry.secretLength = holder.key->SaveBlob(entry.secret);
  entry.text1 = FileNamePart(privatePath);
  return true;
}

bool LoadSsh1Key(const std::u16string& privatePath, AgentKeyFileUi& ui, AgentKeyEntry& entry, int32_t& status) {
  IKwSsh1PrivateKeyFile file;
  bool loaded = ReadSsh1PrivateKeyFile(file, privatePath.c_str(), PromptKeyPassphrase, ShowKeyLoadMessage, &ui, false);
  // Copied before the record is freed, so that the caller can tell a cancelled prompt from an
  // unusable file.
  status = file.status;
  if (loaded && file.key) {
    entry.kind = "ssh-rsa1";
    entry.idLength = EncodeSsh1PublicKeyBlob(file.key.get(), entry.id);
    entry.secretLength = EncodeSsh1PrivateKeyBlob(file.key.get(), entry.secret);
    if (!file.displayName.IsEmpty()) entry.text1 = file.displayName.GetString();
  }
  FreeSsh1PrivateKeyFile(file);
  return loaded;
}

}  // namespace

bool ResolveKeyPairPath(std::u16string& path, AgentKeyFileUi& ui) {
  // This test comes first, so "a.pub" stays as it is when "a.pub.pub" exists, even if "a" exists
  // too.
  if (IsExistingFile((path + kPublicSuffix).c_str())) return true;
  if (EndsWithPubIgnoringCase(path)) {
    std::u16string privatePath = path.substr(0, path.size() - 4);
    if (IsExistingFile(privatePath.c_str())) {
      path = privatePath;
      return true;
    }
    ui.ShowKeyFileError(kPrivateKeyNotFoundText, privatePath.c_str());
    return false;
  }
  ui.ShowKeyFileError(kPublicKeyNotFoundText, (path + kPublicSuffix).c_str());
  return false;
}

std::vector<std::u16string> ResolveChosenKeyFiles(const std::vector<std::u16string>& chosen, AgentKeyFileUi& ui) {
  std::vector<std::u16string> paths;
  // Each path is a copy because resolving may rewrite it. Duplicates are looked for afterwards:
  // choosing both "id" and "id.pub" yields "id" once.
  for (std::u16string path : chosen) {
    if (!ResolveKeyPairPath(path, ui)) continue;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end(),
            [](const std::u16string& a, const std::u16string& b) { return lstrcmpW(a.c_str(), b.c_str()) < 0; });
  return paths;
}

// The request takes its pointers from this entry, so keep the entry alive and unchanged while the
// request is in use. An empty name becomes a null comment.
IKwAgentRequest AgentKeyEntry::AsRequest() const {
  IKwAgentRequest request;
  request.kind = kind.c_str();
  request.id = id.data;
  request.idLength = idLength;
  request.secret = secret.data;
  request.secretLength = secretLength;
  request.comment = text1.empty() ? nullptr : text1.c_str();
  return request;
}

bool LoadAgentKeyFile(const std::u16string& privatePath, AgentKeyFileUi& ui, AgentKeyEntry& entry) {
  const std::u16string publicPath = privatePath + kPublicSuffix;
  IKwPublicKeyFile publicKey;
  int32_t status = kKeyFileLoaded;
  bool loaded = ReadPublicKeyFile(publicKey, publicPath.c_str())
                    ? LoadSsh2Pair(privatePath, publicKey, ui, entry, status)
                    : LoadSsh1Key(privatePath, ui, entry, status);
  FreePublicKeyFile(publicKey);
  if (loaded) return true;
  // The box names the ".pub" path whichever half failed.
  if (status != kKeyFileCancelled) ui.ShowKeyFileError(kKeyFileUnusableText, publicPath.c_str());
  return false;
}

}  // namespace qvn
