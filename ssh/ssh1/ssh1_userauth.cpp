/*
 * Logs the user in to an SSH1 server, with RSA keys from the key folder or with a password.
 * AuthenticateUser sends the user's name and, unless that suffices, runs the methods of
 * prefs_->authOrder until one is accepted or the engine closes. A refusal arrives as a message
 * other than the awaited one; it fails the current try but leaves the engine open for the next.
 * The Login Agent is asked for a stored secret before the user is prompted for one, and is handed
 * a secret only after the server accepted it. Password cache entries are tied to hostKey, which
 * AuthenticateUser releases at its end.
 */
#include "ssh/ssh1/ssh1_userauth.h"

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/ssh1/ssh1_message_box.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"
#include "ssh/userauth/credential_cache.h"
#include "ssh/userauth/key_folder_scan.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_publickey.h"

namespace qvn {

namespace {

constexpr char kPublicKeyMethod[] = "publickey";
constexpr char kPasswordMethod[] = "password";
constexpr char kSsh1UserAuthCaption[] = "User Auth. | SSH1";
constexpr char kRsa1Kind[] = "ssh-rsa1";
// Message number, then an mp-int of at least 256 bits.
constexpr int32_t kMinChallengeMessage = 35;

// The host key's identity for the password cache: the bytes of n, then e.
std::vector<uint8_t> HostKeyIdentity(const IKwSSH_v1& engine) {
  // Gives an empty vector when the engine holds no host key, which is the case once
  // AuthenticateUser has returned. Otherwise the size is exact: a 2048-bit n with e = 65537 makes
  // 256 + 3 = 259 bytes. Changing the order or the encoding would make entries already cached
  // under the old identity unreachable.
  std::vector<uint8_t> bytes;
  const RSA* key = engine.hostKey.get();
  const BIGNUM* n = key ? RSA_get0_n(key) : nullptr;
  const BIGNUM* e = key ? RSA_get0_e(key) : nullptr;
  if (!n || !e) return bytes;
  bytes.resize(size_t(BN_num_bytes(n) + BN_num_bytes(e)));
  const int nLength = BN_bn2bin(n, bytes.data());
  BN_bn2bin(e, bytes.data() + nLength);
  return bytes;
}

std::string AnsiText(const char16_t* text) {
  IKwByteString bytes;
  bytes.AssignWide(text, -1, CP_ACP);
  return std::string(bytes.GetString(), size_t(bytes.length));
}

// The file name part of a path (the whole path without a '/').
std::string FileNameOf(const std::string& path) {
  // Without a slash rfind gives npos, which has to be caught before the + 1 is applied to it.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::u16string Wide(const std::string& path) {
  IKwWideString wide;
  wide.AssignMultiByteString(path.c_str(), CP_ACP);
  return std::u16string(wide.GetString(), size_t(wide.length));
}

}  // namespace

int MakeSsh1PasswordCacheKey(const IKwSSH_v1& engine, uint8_t (&out)[16]) {
  std::vector<uint8_t> identity = HostKeyIdentity(engine);
  return MakeCredentialCacheKey(engine.ConnectionParams(), identity.data(), identity.size(), nullptr, 0, out);
}

// One entry point for lookup, add and remove, told apart by `code`: an add passes the password, a
// lookup passes `out`, a remove passes neither. AuthenticatePassword takes only a result of 1 from
// a lookup as a hit.
int AccessSsh1PasswordCache(IKwSSH_v1& engine, const IKwByteString* password, int32_t code, IKwByteString* out) {
  std::vector<uint8_t> identity = HostKeyIdentity(engine);
  return AccessPasswordCache(engine.ConnectionParams(), identity.data(), identity.size(), password, code, out);
}

void ForgetCachedSsh1Password(IKwSSH_v1& engine) {
  AccessSsh1PasswordCache(engine, nullptr, kEventAgentRemove, nullptr);
}

// The agent identifies a key by its public half, so `holder` needs at least that much loaded;
// without it the result is 0 and nothing is requested. `id` is declared at this level because the
// request uses its data until the delivery is over.
int AccessSsh1AgentKey(IKwSsh1PrivateKeyFile& holder, IKwSSH_v1& engine, int32_t code) {
  IKwMemBlock id;
  int32_t idLength = holder.key ? EncodeSsh1PublicKeyBlob(holder.key.get(), id) : 0;
  if (idLength <= 0) return 0;
  IKwAgentRequest request;
  request.kind = kRsa1Kind;
  request.id = id.data;
  request.idLength = idLength;
  switch (code) {
    case kEventAgentLookup:
      // Success takes more than an answer: the secret has to parse and the resulting key has to
      // contain the private exponent d. On 0 the caller falls back to the key file.
      if (!DeliverEngineRequest(engine.ConnectionParams(), code, &request)) return 0;
      if (!request.secret || request.secretLength < 1) return 0;
      // The key is replaced only by a consistent one, so a secret that
      // does not parse leaves the public key for the file read.
      return ParseSsh1PrivateKey(size_t(request.secretLength), request.secret, holder) >= 0 &&
                     RSA_get0_d(holder.key.get())
                 ? 1
                 : 0;
    case kEventAgentAdd: {
      IKwMemBlock secret;
      int32_t secretLength = EncodeSsh1PrivateKeyBlob(holder.key.get(), secret);
      if (secretLength <= 0) return 0;
      request.secret = secret.data;
      request.secretLength = secretLength;
      request.fileName = holder.displayName.IsEmpty() ? nullptr : holder.displayName.GetString();
      // The delivery's own result is not passed on, so 1 means that the key could be encoded and
      // the request was made, not that an agent took it.
      DeliverEngineRequest(engine.ConnectionParams(), code, &request);
      return 1;
    }
    case kEventAgentRemove:
      DeliverEngineRequest(engine.ConnectionParams(), code, &request);
      return 1;
    default:
      return 0;
  }
}

void ReportSsh1KeyError(const char* fileName, int32_t reason, IKwSSH_v1& engine) {
  ReportKeyFileError(engine.ConnectionParams(), 1, fileName, kPublicKeyMethod, reason);
}

// ------------------------------------------------------ the method loop

bool IKwSSH_v1::SendUserName() {
  // Needs params_, which AuthenticateUser has checked. False has two meanings: the server wants
  // authentication, or the connection is gone; the caller tells them apart with IsClosed.
  IKwByteString user;
  SshWriter(user).PutString(params_->user.GetString(), size_t(params_->user.length));
  int32_t length = 0;
  const uint8_t* payload = nullptr;
  // SUCCESS to the user's name: the server needs no authentication.
  return SendMessage(kSsh1CmsgUser, user.Bytes(), size_t(user.length)) &&
         WaitForMessage(&length, &payload, kSsh1SmsgSuccess);
}

bool IKwSSH_v1::AuthenticateUser() {
  bool ok = false;
  if (prefs_ && params_) {
    // When the name alone is accepted the loop is skipped and no method is tried. Otherwise the
    // two slots are tried in order, and IsClosed stops the second method from running on a
    // connection the first one lost.
    ok = SendUserName();
    for (int i = 0; i < 2 && !ok && !IsClosed(); ++i) {
      const uint8_t method = prefs_->authOrder[i];
      const char* name = method == kSsh1AuthRsa ? kPublicKeyMethod : method == kSsh1AuthPassword ? kPasswordMethod
                                                                                                  : nullptr;
      // A slot holding neither known method, such as one cleared against the server's mask, is
      // passed over without a log line.
      if (!name) continue;
      NotifyParamsText(params_, kEventLogText, "Trying '%s' user auth. method...", name);
      ok = method == kSsh1AuthRsa ? AuthenticatePublicKey() : AuthenticatePassword();
      NotifyParamsText(params_, kEventLogText,
                       ok ? "'%s' user auth. method succeeded!" : "'%s' user auth. method failed!", name);
    }
  }
  // Released on success and failure alike. It has to stay until here because AuthenticatePassword
  // derives its cache identity from it on each access.
  hostKey.reset();
  return ok;
}

// ------------------------------------------------------------- password

bool IKwSSH_v1::AuthenticatePassword() {
  IKwByteString promptText("Enter login password for '");
  promptText.AppendBytes(params_->user.GetString(), params_->user.length);
  promptText.Append("@");
  AppendGatewayDisplayName(*params_, promptText);
  promptText.Append("'.");

  // The profile's password is offered first, even when empty, and once.
  IKwByteString candidate;
  candidate.CopyFrom(params_->password);
  // Emptied as soon as it is copied, so a later call would find no profile password to offer.
  params_->password.Release();
  bool fromAgent = false;
  bool lookedUp = false;
  // Each turn sends one candidate. With a wrong profile password and a stale cached one, the first
  // turn sends the profile's, the second the cached one, and the third what the user typed;
  // prompting then repeats until success, a cancel or a closed engine.
  while (!IsClosed()) {
    IKwByteString data;
    SshWriter(data).PutString(candidate.GetString(), size_t(candidate.length));
    if (!SendMessage(kSsh1CmsgAuthPassword, data.Bytes(), size_t(data.length))) return false;
    bool accepted = false;
    for (;;) {
      const uint8_t* p = nullptr;
      int32_t n = 0;
      // A failed read has already closed the engine, so leaving this loop with `accepted` false
      // ends the method at the IsClosed test below.
      if (!ReadPacket(&p, &n)) break;
      if (n == 0 || p[0] == kSsh1MsgIgnore || p[0] == kSsh1MsgDebug) continue;
      if (p[0] == kSsh1SmsgSuccess) {
        accepted = true;
      } else {
        // Anything but SUCCESS counts as a refusal here, but it is still dispatched so that a
        // DISCONNECT closes the engine and its text is kept.
        DispatchMessage(n, p);
      }
      break;
    }
    if (accepted) {
      // Stored only now, so a password that was never accepted does not enter the cache.
      AccessSsh1PasswordCache(*this, &candidate, kEventAgentAdd, nullptr);
      return true;
    }
    if (fromAgent) {
      // A cached password the server refuses is dropped before anyone is asked.
      ForgetCachedSsh1Password(*this);
      fromAgent = false;
    }
    if (IsClosed()) return false;
    if (!lookedUp) {
      // Set before the lookup, so the agent is asked once per call whether or not it has an entry.
      lookedUp = true;
      IKwByteString cached;
      if (AccessSsh1PasswordCache(*this, nullptr, kEventAgentLookup, &cached) == 1) {
        candidate = std::move(cached);
        fromAgent = true;
        continue;
      }
    }
    // Nobody to answer counts as a cancel: an empty password is never sent
    // again and again in the user's name.
    if (!PromptForText(candidate, params_, promptText.GetString(), kSsh1UserAuthCaption, true)) return false;
  }
  return false;
}

// -------------------------------------------------------------- RSA keys

bool IKwSSH_v1::AuthenticatePublicKey() {
  const std::string folder = SshKeyFolder();
  const std::string keyName = prefs_->keyName.IsEmpty() ? std::string() : AnsiText(prefs_->keyName.GetString());
  std::vector<std::string> entries;
  // An empty keyName sets no restriction to one key. An empty folder leaves the list empty and
  // ends in the same error event as a folder without keys.
  if (!folder.empty()) entries = FindPublicKeyEntries(folder, keyName);
  if (entries.empty()) {
    if (keyName.empty()) {
      NotifyParamsText(params_, kEventError, "Cannot find any key file for SSH%d '%s' user auth.", 1,
                       kPublicKeyMethod);
    } else {
      NotifyParamsText(params_, kEventError, "Cannot find '%s' for SSH%d '%s' user auth.", keyName.c_str(), 1,
                       kPublicKeyMethod);
    }
    return false;
  }
  for (const std::string& entry : entries) {
    if (IsClosed()) return false;
    const std::string privateName = FindPrivateKeyBeside(folder, entry);
    // An entry without its private file cannot answer a challenge, so it is skipped and the next
    // one is tried.
    if (privateName.empty()) continue;
    // The path is a plain concatenation, so the folder has to end with its separator.
    if (TryKeyFile(folder + privateName)) return true;
  }
  return false;
}

bool IKwSSH_v1::TryKeyFile(const std::string& path) {
  const std::string fileName = FileNameOf(path);
  const std::u16string widePath = Wide(path);
  IKwSsh1PrivateKeyFile file;
  // The first read, with true, needs only the public part, which an SSH1 key file stores
  // unencrypted. The private part is loaded further down, after the server has sent a challenge,
  // so the user is not asked for the passphrase of a key the server does not know.
  if (!ReadSsh1PrivateKeyFile(file, widePath.c_str(), PromptSsh1KeyPassphrase, ShowSsh1KeyMessageBox, this, true)) {
    ReportSsh1KeyError(fileName.c_str(), file.status, *this);
    return false;
  }
  IKwMemBlock modulus;
  int32_t modulusLength = EncodeSsh1Modulus(modulus, file.key.get());
  int32_t length = 0;
  const uint8_t* payload = nullptr;
  // A key the server does not know is refused at once, without a line.
  if (modulusLength <= 0 || !SendMessage(kSsh1CmsgAuthRsa, modulus.data, size_t(modulusLength)) ||
      !WaitForMessage(&length, &payload, kSsh1SmsgAuthRsaChallenge) || length < kMinChallengeMessage)
    return false;
  // The challenge stays in the receive buffer only until the next read.
  IKwByteString challengeMessage;
  // The copy leaves out the message number, so the reader below starts at the mp-int. The smallest
  // message let through has 35 bytes: 1 for the number, 2 for the bit count and 32 for 256 bits.
  challengeMessage.AppendBytes(reinterpret_cast<const char*>(payload) + 1, length - 1);

  // On a hit `file` already holds the private key and the passphrase prompt is avoided; otherwise
  // the file is read again, this time in full.
  if (!AccessSsh1AgentKey(file, *this, kEventAgentLookup)) {
    if (!ReadSsh1PrivateKeyFile(file, widePath.c_str(), PromptSsh1KeyPassphrase, ShowSsh1KeyMessageBox, this,
                                false)) {
      ReportSsh1KeyError(fileName.c_str(), file.status, *this);
      return false;
    }
  }
  SshReader r(challengeMessage.Bytes(), size_t(challengeMessage.length));
  KeyComponent challenge;
  Ssh1ChallengeResponse answer;
  // Has to be filled in before the response is computed: the answer is a digest over the
  // deciphered challenge and the session id, which ties it to this connection.
  std::memcpy(answer.sessionId, sessionId_, sizeof(answer.sessionId));
  if (!ReadSsh1Mpint(r, challenge) || !challenge.HasBytes() ||
      !ComputeSsh1ChallengeResponse(challenge.data, size_t(challenge.length), file, answer)) {
    ReportSsh1KeyError(fileName.c_str(), kKeyFileLoaded, *this);
    return false;
  }
  if (!SendMessage(kSsh1CmsgAuthRsaResponse, answer.response, sizeof(answer.response)) ||
      !WaitForMessage(&length, &payload, kSsh1SmsgSuccess)) {
    // When the connection was lost the key is not to blame, so no key error is reported for it.
    if (!IsClosed()) ReportSsh1KeyError(fileName.c_str(), kKeyFileLoaded, *this);
    return false;
  }
  NotifyParamsText(params_, kEventLogText, "Server accepted '%s' for SSH%d '%s' user auth.", fileName.c_str(), 1,
                   kPublicKeyMethod);
  // By now `file` holds the private part, from the agent or from disk, which the add needs for
  // encoding. The result is ignored because the login has already succeeded.
  AccessSsh1AgentKey(file, *this, kEventAgentAdd);
  return true;
}

}  // namespace qvn
