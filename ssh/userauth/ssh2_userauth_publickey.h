#pragma once
// The key-based methods (RFC 4252, sections 7 and 9). Both offer the keys
// of the key folder in turn ("ssh/keys" below the home folder: every
// "NAME.pub" with its private key "NAME" beside it, in sorted order, or
// only the key named in the profile), and the first key the server accepts
// ends the method.
//
//   "publickey"  asks whether the server would take the key and signs only
//                when it answers PK_OK naming that same key;
//   "hostbased"  signs at once and names the client host.
//
// The private key comes from the Login Agent when it holds it, else from
// the file (asking for its pass phrase); an accepted key is handed to the
// Login Agent so that later sessions need no pass phrase.

#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/public_key_file.h"
#include "ssh/userauth/ssh2_userauth_method.h"

namespace qvn {

struct IKwSsh2AlgorithmPrefs;
struct IKwConnectionParams;

class IKwSSH_v2_UserAuth_publickey : public IKwSSH_v2_UserAuth {
 public:
  const char* GetName() const override { return "publickey"; }
  // The key-file scan.
  int Authenticate(IKwSSH_v2_CLI& engine) override;
  // Offers one key: 1 when the server accepted it. The holder's status
  // tells why a key whose private file could not be read was not offered.
  virtual int TryKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey, IKwPrivateKeyFile& privateKey);

 protected:
  // The method's key name in the profile (empty: every key).
  virtual const IKwWideString& KeyNameSetting(const IKwSsh2AlgorithmPrefs& prefs) const;
  // The private key from the Login Agent or, failing that, its file; false
  // when neither gives one.
  bool LoadPrivateKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey, IKwPrivateKeyFile& privateKey);
  // Signs uint32 length + session id + data and appends string(signature
  // blob) to `request`; false when the key cannot sign.
  bool AppendSignature(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey, IKwPrivateKeyFile& privateKey,
                       IKwByteString& request);
};

class IKwSSH_v2_UserAuth_hostbased : public IKwSSH_v2_UserAuth_publickey {
 public:
  const char* GetName() const override { return "hostbased"; }
  int TryKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey, IKwPrivateKeyFile& privateKey) override;

 protected:
  const IKwWideString& KeyNameSetting(const IKwSsh2AlgorithmPrefs& prefs) const override;
};

// One warning line (553) for a key that was not used: 0 "Server rejected
// '%s' for SSH%d '%s' user auth.", 100 "Opening '%s' failed.", 110 "'%s' is
// corrupted or in incompatible format.", 115 "'%s' contains invalid
// data.", 200 "'%s' private key decryption cancelled."; other codes give
// no line.
void ReportKeyFileError(const char* fileName, const char* method, IKwSSH_v2_CLI& engine, int32_t reason);
// The same with "SSH%d" of the given protocol (1 for the SSH1 client).
void ReportKeyFileError(const IKwConnectionParams* params, int protocol, const char* fileName, const char* method,
                        int32_t reason);

// The key's Login Agent entry (kind: the key type, id: the public key
// blob). 700: the holder's key from the agent's secret, 1 when that gave a
// key; 701: stores the holder's key (comment and file name as its display
// texts), 1; 702: removes it, 1. 0, and nothing sent, for a public key
// without blob or type.
int AccessAgentPrivateKey(IKwPrivateKeyFile* holder, IKwSSH_v2_CLI& engine, int32_t code,
                          const IKwPublicKeyFile& publicKey, const char16_t* fileName = nullptr);

// The pass-phrase and message callbacks given to the key-file readers; the
// context is the engine.
bool PromptKeyFilePassphrase(IKwByteString& passphrase, const char16_t* path, void* engine);
// The prompt itself, with the caption of the protocol ("Private Key | SSH2"
// or "| SSH1"): the text names the key file without its folder.
bool PromptKeyFilePassphrase(IKwByteString& passphrase, const char16_t* path, const IKwConnectionParams* params,
                             const char* caption);
int32_t ShowKeyFileMessageBox(const char* text, const char* caption, uint32_t flags, void* engine);

}  // namespace qvn
