/*
 * Tries the public keys of the key folder against the server until one is accepted, the list ends
 * or the connection closes. Authenticate reads the public half of a pair, TryKey asks the server
 * about it, LoadPrivateKey fetches the secret half only after a yes, and AppendSignature signs the
 * final request. The private key holder is shared along this path: its key does the signing, and
 * its status tells Authenticate which warning to log. Agent requests, pass phrases and message
 * boxes go out through the engine's callback.
 */
#include "ssh/userauth/ssh2_userauth_publickey.h"

#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/app_settings.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "ssh/keys/key_passphrase_prompt.h"
#include "ssh/userauth/key_folder_scan.h"
#include "ssh/session/session_callback.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_wire.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {

constexpr char kPrivateKeyPromptCaption[] = "Private Key | SSH2";

// A named object lets Authenticate bind its reference to either side of the conditional without a
// temporary. Being empty, it selects all keys.
const IKwWideString kNoKeyName;

std::string AnsiText(const char16_t* text) {
  IKwByteString bytes;
  bytes.AssignWide(text, -1, CP_ACP);
  return std::string(bytes.GetString(), size_t(bytes.length));
}

std::string_view PublicKeyType(const IKwPublicKeyFile& key) {
  return std::string_view(key.keyType.GetString(), size_t(key.keyType.length));
}

}  // namespace

void ReportKeyFileError(const char* fileName, const char* method, IKwSSH_v2_CLI& engine, int32_t reason) {
  ReportKeyFileError(engine.ConnectionParams(), 2, fileName, method, reason);
}

void ReportKeyFileError(const IKwConnectionParams* params, int protocol, const char* fileName, const char* method,
                        int32_t reason) {
  const char* name = fileName ? fileName : "";
  switch (reason) {
    // The file itself loaded, so a key that still failed was refused by the server.
    case kKeyFileLoaded:
      NotifyParamsText(params, kEventWarning, "Server rejected '%s' for SSH%d '%s' user auth.", name, protocol,
                       method ? method : "");
      break;
    case kKeyFileCannotOpen:
      NotifyParamsText(params, kEventWarning, "Opening '%s' failed.", name);
      break;
    case kKeyFileUnknownFormat:
      NotifyParamsText(params, kEventWarning, "'%s' is corrupted or in incompatible format.", name);
      break;
    case kKeyFileInvalidData:
      NotifyParamsText(params, kEventWarning, "'%s' contains invalid data.", name);
      break;
    case kKeyFileCancelled:
      NotifyParamsText(params, kEventWarning, "'%s' private key decryption cancelled.", name);
      break;
    default:
      break;
  }
}

int AccessAgentPrivateKey(IKwPrivateKeyFile* holder, IKwSSH_v2_CLI& engine, int32_t code,
                          const IKwPublicKeyFile& publicKey, const char16_t* fileName) {
  // Kind and id together form the agent entry's name, so neither may be missing in a lookup, an
  // add or a removal.
  if (!publicKey.blob.data || publicKey.blobLength < 1 || publicKey.keyType.IsEmpty()) return 0;
  IKwAgentRequest request;
  // The request borrows these pointers from publicKey, which must stay unchanged until the
  // callback has returned.
  request.kind = publicKey.keyType.GetString();
  request.id = publicKey.blob.data;
  request.idLength = publicKey.blobLength;
  switch (code) {
    case kEventAgentLookup:
      if (!holder || !DeliverEngineRequest(engine, code, &request)) return 0;
      if (!request.secret || request.secretLength < 1) return 0;
      // The request owns the copy it was given; the key is built from it
      // before anything else can happen on the user-interface side.
      return CreatePrivateKeyFromBlob(request.secret, *holder, request.secretLength) ? 1 : 0;
    case kEventAgentAdd: {
      if (!holder || !holder->key) return 0;
      // Owns the serialized key for this case only; the pointer put in the request ends with it.
      IKwMemBlock blob;
      int32_t length = holder->key->SaveBlob(blob);
      if (length > 0 && blob.data) {
        request.secret = blob.data;
        request.secretLength = length;
        request.comment = publicKey.comment.GetString();
        request.fileName = fileName;
        DeliverEngineRequest(engine, code, &request);
      }
      // The delivery result is not looked at: 1 means that the holder had a key, even with no
      // callback to take it.
      return 1;
    }
    case kEventAgentRemove:
      DeliverEngineRequest(engine, code, &request);
      return 1;
    default:
      return 0;
  }
}

// The untyped context is cast straight to the engine, so a caller must pass an IKwSSH_v2_CLI
// pointer or null.
bool PromptKeyFilePassphrase(IKwByteString& passphrase, const char16_t* path, void* engine) {
  passphrase.Empty();
  if (!engine) return false;
  return PromptKeyFilePassphrase(passphrase, path, static_cast<IKwSSH_v2_CLI*>(engine)->ConnectionParams(),
                                 kPrivateKeyPromptCaption);
}

bool PromptKeyFilePassphrase(IKwByteString& passphrase, const char16_t* path, const IKwConnectionParams* params,
                             const char* caption) {
  passphrase.Empty();
  if (!path || !params) return false;
  IKwByteString text;
  BuildKeyPassphrasePrompt(path, text);
  // An empty pass phrase that was really entered still gives true; only a cancel or an
  // unanswerable prompt gives false.
  return PromptForText(passphrase, params, text.GetString(), caption, true) == 1;
}

int32_t ShowKeyFileMessageBox(const char* text, const char* caption, uint32_t flags, void* engine) {
  // The same value that a message box gives when nobody answers it.
  if (!engine) return 2;
  return ShowSsh2MessageBox(flags, caption, *static_cast<IKwSSH_v2_CLI*>(engine), text);
}

const IKwWideString& IKwSSH_v2_UserAuth_publickey::KeyNameSetting(const IKwSsh2AlgorithmPrefs& prefs) const {
  return prefs.publicKeyFile;
}

const IKwWideString& IKwSSH_v2_UserAuth_hostbased::KeyNameSetting(const IKwSsh2AlgorithmPrefs& prefs) const {
  return prefs.hostBasedKeyFile;
}

int IKwSSH_v2_UserAuth_publickey::Authenticate(IKwSSH_v2_CLI& engine) {
  const IKwWideString& setting = engine.prefs ? KeyNameSetting(*engine.prefs) : kNoKeyName;
  std::string keyName = setting.IsEmpty() ? std::string("*") : AnsiText(setting.GetString());
  std::string folder = SshKeyFolder();
  std::vector<std::string> entries;
  // An unset name and a literal "*" both reach the scan as an empty filter, which takes all
  // entries.
  if (!folder.empty()) entries = FindPublicKeyEntries(folder, keyName == "*" ? std::string() : keyName);
  if (entries.empty()) {
    if (keyName == "*")
      NotifyEngineText(engine, kEventError, "Cannot find any key file for SSH%d '%s' user auth.", 2, GetName());
    else
      NotifyEngineText(engine, kEventError, "Cannot find '%s' for SSH%d '%s' user auth.", keyName.c_str(), 2,
                       GetName());
    return 0;
  }

  IKwPublicKeyFile publicKey;
  IKwPrivateKeyFile privateKey;
  for (const std::string& entry : entries) {
    if (engine.IsClosed()) break;
    std::string privateName = FindPrivateKeyBeside(folder, entry);
    // A public key without its private file is passed over without a log line.
    if (privateName.empty()) continue;
    // Both holders are reused for each entry, so the previous key is released before the next is
    // read.
    FreePublicKeyFile(publicKey);
    if (!ReadPublicKeyFile(publicKey, WidePath(folder + entry).c_str())) {
      ReportKeyFileError(entry.c_str(), GetName(), engine, publicKey.status);
      continue;
    }
    FreePrivateKeyFile(privateKey);
    privateKey.path.Reassign(WidePath(folder + privateName).c_str());
    // Preset because TryKey can fail before the private file is touched. If the server refuses the
    // offer, the status is still "loaded" and the log says "rejected"; a failed file load replaces
    // it with its own reason.
    privateKey.status = kKeyFileLoaded;
    if (TryKey(engine, publicKey, privateKey)) {
      NotifyEngineText(engine, kEventLogText, "Server accepted '%s' for SSH%d '%s' user auth.", privateName.c_str(),
                       2, GetName());
      // Has to come before the holder is freed, since the agent's copy is made from its key.
      AccessAgentPrivateKey(&privateKey, engine, kEventAgentAdd, publicKey, WidePath(privateName).c_str());
      FreePrivateKeyFile(privateKey);
      FreePublicKeyFile(publicKey);
      return 1;
    }
    // A connection lost during TryKey also gives 0, and without this check it would be logged as a
    // rejected key.
    if (engine.IsClosed()) break;
    ReportKeyFileError(privateName.c_str(), GetName(), engine, privateKey.status);
  }
  FreePrivateKeyFile(privateKey);
  FreePublicKeyFile(publicKey);
  return 0;
}

bool IKwSSH_v2_UserAuth_publickey::LoadPrivateKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey,
                                                 IKwPrivateKeyFile& privateKey) {
  if (AccessAgentPrivateKey(&privateKey, engine, kEventAgentLookup, publicKey) && privateKey.key) return true;
  // Drops whatever a failed agent lookup left, so that the final test sees only a key from the
  // file.
  privateKey.key.reset();
  return LoadPrivateKeyFile(privateKey, PromptKeyFilePassphrase, ShowKeyFileMessageBox, &engine, nullptr) &&
         privateKey.key;
}

bool IKwSSH_v2_UserAuth_publickey::AppendSignature(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey,
                                                  IKwPrivateKeyFile& privateKey, IKwByteString& request) {
  IKwSSH_v2_PrivateKeyAlgorithm* key = privateKey.key.get();
  if (!key) return false;
  uint8_t idLength[4];
  StoreUint32(idLength, uint32_t(engine.sessionId.length));
  // The digest is built in the key's own context and Sign is given no other data, so all updates
  // must come before it.
  SHA1_Init(&key->signContext);
  SHA1_Update(&key->signContext, idLength, sizeof(idLength));
  SHA1_Update(&key->signContext, engine.sessionId.GetString(), size_t(engine.sessionId.length));
  // The request must be complete except for its signature here; anything appended earlier or later
  // changes what the signature covers.
  SHA1_Update(&key->signContext, request.GetString(), size_t(request.length));
  int32_t signatureLength = 0;
  const uint8_t* signature = key->Sign(signatureLength);
  if (!signature || signatureLength <= 0) return false;
  IKwByteString blob;
  SshWriter b(blob);
  b.PutString(PublicKeyType(publicKey));
  b.PutString(signature, size_t(signatureLength));
  // The blob is wrapped as one more string. With type "ssh-rsa" and a 256-byte signature it is 4 +
  // 7 + 4 + 256 = 271 bytes, and the request grows by 275.
  SshWriter(request).PutString(blob.GetString(), size_t(blob.length));
  return true;
}

int IKwSSH_v2_UserAuth_publickey::TryKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey,
                                         IKwPrivateKeyFile& privateKey) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params || !publicKey.blob.data || publicKey.blobLength <= 0) return 0;
  std::string_view type = PublicKeyType(publicKey);
  // The query and the signed request share this builder, so they differ only in the flag until the
  // signature is appended.
  auto build = [&](IKwByteString& out, bool withSignature) {
    SshWriter w(out);
    BeginUserAuthRequest(w, params->user.GetString(), params->user.length, "publickey");
    w.PutBool(withSignature);
    w.PutString(type);
    w.PutString(publicKey.blob.data, size_t(publicKey.blobLength));
  };
  IKwByteString query;
  build(query, false);
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!engine.SendPayloadAndWait(query, {kMsgUserauthSuccess, kMsgUserauthFailure, kMsgUserauthMethodReply},
                          &reply, &replyLength))
    return 0;
  // The server may accept the user on the query alone; no private key is loaded then.
  if (reply[0] == kMsgUserauthSuccess) return 1;
  if (reply[0] == kMsgUserauthFailure) return 0;

  // PK_OK must name the key that was offered; an answer about another key
  // says nothing about this one.
  SshReader r(reply + 1, size_t(replyLength - 1));
  std::string_view okType;
  const uint8_t* okBlob = nullptr;
  uint32_t okBlobLength = 0;
  // Lengths are compared before the bytes, so memcmp stays inside both blobs.
  if (!r.ReadString(okType) || !r.ReadString(okBlob, okBlobLength) || okType != type ||
      okBlobLength != uint32_t(publicKey.blobLength) || std::memcmp(okBlob, publicKey.blob.data, okBlobLength) != 0)
    return 0;

  // Loaded this late so that no pass phrase is asked for a key the server would not take.
  if (!LoadPrivateKey(engine, publicKey, privateKey)) return 0;
  IKwByteString signedRequest;
  build(signedRequest, true);
  if (!AppendSignature(engine, publicKey, privateKey, signedRequest)) return 0;
  if (!engine.SendPayloadAndWait(signedRequest, {kMsgUserauthSuccess, kMsgUserauthFailure}, &reply, &replyLength))
    return 0;
  return reply[0] == kMsgUserauthSuccess ? 1 : 0;
}

}  // namespace qvn
