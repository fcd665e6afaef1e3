/*
 * Turns the server's host key into the tokens of a known-hosts line, looks that line up and lets
 * the outcome, where needed together with the user's answer, decide whether the handshake goes on.
 * VerifyHostKey builds the host token, key type and Base64 blob, plus an MD5 fingerprint for
 * display, and hands them to CheckKnownHostKey, which also accepts ready-made tokens from other
 * callers. Dialogs are requests sent through the connection's callback, and the user's answer is
 * read back from the same request object.
 */
#include "ssh/trust/host_key_check.h"

#include <cstdio>
#include <string>

#include <openssl/md5.h>

#include "foundation/app_settings.h"
#include "foundation/base64.h"
#include "platform/message_box_flags.h"
#include "ssh/trust/known_hosts_append.h"
#include "ssh/trust/known_hosts_lookup.h"
#include "ssh/crypto/md5_fingerprint.h"

namespace qvn {
namespace {

constexpr char kUnknownHostText[] =
    "The authenticity of host '%s' can't be established. The fingerprint for the %s key sent by the remote host "
    "is :\n\n%s\n\nAre you sure you want to continue connecting and add the fingerprint to the known host list?";
constexpr char kChangedHostText[] =
    "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!\n\nSomeone could be eavesdropping on you right now "
    "(man-in-the-middle attack)! It is also possible that the %s host key has just been changed. The fingerprint "
    "for the %s key sent by the remote host is :\n\n%s\n\nPlease contact your system administrator and confirm "
    "the change!\n";
constexpr char kUpdateFailedText[] = "Updating known host file failed!";
constexpr char kReadFailedText[] = "Reading known host file failed!";

// The first snprintf writes nothing and only measures; the second fills a string of exactly that
// size, with the terminating NUL landing on the string's own terminator. A formatting error or an
// empty result gives an empty string. Arguments go through C varargs, so strings must be passed as
// char pointers.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// The request lives in this stack frame and its result is read right after Notify, so the answer
// counts only if the receiver fills it in before Notify returns.
int32_t AskUser(const IKwConnectionParams& params, const std::string& text, const char* caption, uint32_t style) {
  IKwMessageBoxRequest request;
  request.text = text.c_str();
  request.caption = caption;
  request.style = style;
  params.Notify(kEventMessageBox, reinterpret_cast<intptr_t>(&request));
  return request.result;
}

}  // namespace

// Host "example.org" with port 2222 gives "[example.org]:2222". For port 22 out is not touched, so
// the caller must fill it.
int FormatKnownHostName(const IKwConnectionParams& params, IKwByteString& out) {
  if (params.port == 22) return 0;
  out.ResetTo("[");
  out.AppendBytes(params.host.GetString(), params.host.length);
  out.Append(Format("]:%u", static_cast<unsigned>(params.port)).c_str());
  return 1;
}

int VerifyHostKey(const HostKeyCheck& check) {
  if (!check.hostKey || !check.params) return 0;
  const IKwConnectionParams& params = *check.params;
  IKwWideString knownHosts;
  if (check.knownHostsPath) {
    knownHosts.Reassign(check.knownHostsPath);
  } else if (GetSshFolderPath(knownHosts)) {
    knownHosts.Append(u"known_hosts2");
  } else {
    return 0;
  }
  IKwMemBlock blob;
  int32_t blobLength = 0;
  const char* keyType = nullptr;
  if (!check.hostKey->WriteBlob(blob, blobLength, keyType) || !keyType) return 0;
  IKwByteString fingerprint, base64, hostToken;
  FormatMd5FingerprintOf(fingerprint, blob.data, static_cast<size_t>(blobLength));
  Base64Encode(base64, blob.data, blobLength);
  if (!FormatKnownHostName(params, hostToken)) hostToken.CopyFrom(params.host);
  // The plain host is tested as well, because an empty host on port 2222 still makes the non-empty
  // token "[]:2222".
  if (hostToken.IsEmpty() || params.host.IsEmpty() || base64.IsEmpty()) return 0;

  // The query only points at these arrays and at the strings behind them, so they must stay alive
  // and unchanged until CheckKnownHostKey returns.
  const char* tokens[] = {hostToken.GetString(), keyType, base64.GetString()};
  const int32_t lengths[] = {hostToken.length, static_cast<int32_t>(std::char_traits<char>::length(keyType)),
                             base64.length};
  KnownHostQuery query;
  query.params = &params;
  query.knownHostsPath = knownHosts.GetString();
  query.tokens = tokens;
  query.lengths = lengths;
  // Host token and key type select the entry, and only the blob at index 2 is compared as the key.
  // A host stored with an ssh-rsa key that now offers ssh-dss therefore counts as unknown, not as
  // changed.
  query.keyIndex = 2;
  query.count = 3;
  query.keyType = keyType;
  query.fingerprint = fingerprint.GetString();
  query.protocol = "SSH2";
  query.disconnect = check.disconnect;
  return CheckKnownHostKey(query);
}

int CheckKnownHostKey(const KnownHostQuery& query) {
  if (!query.params || !query.knownHostsPath || !query.tokens || !query.keyType || !query.fingerprint) return 0;
  const IKwConnectionParams& params = *query.params;
  const std::string tail = std::string(" | ") + (query.protocol ? query.protocol : "");
  auto refuse = [&] {
    if (query.disconnect) query.disconnect(kHostKeyVerificationFailed, kEventError);
  };
  switch (LookupKnownHost(query.knownHostsPath, query.tokens, query.lengths, query.keyIndex, query.count)) {
    case kKnownHostMatch:
      return 1;
    case kKnownHostNone: {
      std::string question = Format(kUnknownHostText, params.host.GetString(), query.keyType, query.fingerprint);
      // Any answer other than Yes refuses the key, and nothing is stored.
      if (AskUser(params, question, ("Confirm" + tail).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        refuse();
        return 0;
      }
      // A failed write costs only the stored entry: the user has already accepted the key, so the
      // session goes on after the error box.
      if (!AppendKnownHost(query.knownHostsPath, query.lengths, query.tokens, query.count))
        AskUser(params, kUpdateFailedText, "Error", MB_ICONERROR);
      return 1;
    }
    case kKnownHostChanged:
      // The disconnect goes out before the box, so ending the session does not wait for the user
      // to close the warning. The box has no Yes or No, so a changed key cannot be accepted from
      // here.
      refuse();
      AskUser(params, Format(kChangedHostText, query.keyType, query.keyType, query.fingerprint),
              ("Host Key" + tail).c_str(), MB_ICONERROR);
      return 0;
    case kKnownHostUnreadable:
      break;
  }
  // Without the file's answer a changed key cannot be told from a new one.
  refuse();
  AskUser(params, kReadFailedText, "Error", MB_ICONERROR);
  return 0;
}

}  // namespace qvn
