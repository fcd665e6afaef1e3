/*
 * Tries passwords from three sources in turn through one loop: the profile, the Login Agent and
 * the user. Each pass sends the current candidate and, if it fails, fetches the next one. A server
 * that demands a new password takes the path through RequestPasswordChange, which reports back in
 * the change result whether the user cancelled or which password now holds. On success the
 * password that is valid from then on replaces the agent's entry.
 */
#include "ssh/userauth/ssh2_userauth_password.h"

#include "ssh/userauth/credential_cache.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_wire.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {

constexpr char kExpiredPasswordText[] = "Your current password is expired!\nPlease enter a new password for\n";

void AppendDisplayName(IKwByteString& out, IKwSSH_v2_CLI& engine) {
  if (IKwConnectionParams* params = engine.ConnectionParams()) AppendGatewayDisplayName(*params, out);
}

// The server's prompt of a PASSWD_CHANGEREQ, or the default text.
void ChangePromptText(IKwByteString& out, IKwSSH_v2_CLI& engine, const uint8_t* reply, int32_t replyLength) {
  SshReader r(reply + 1, size_t(replyLength - 1));
  const uint8_t* prompt = nullptr;
  uint32_t promptLength = 0;
  // A missing, cut-off or empty prompt falls through to the default text, so the user is never
  // shown an empty question.
  if (r.ReadString(prompt, promptLength) && promptLength > 0) {
    out.Assign(reinterpret_cast<const char*>(prompt), int32_t(promptLength));
    return;
  }
  out.AssignCString(kExpiredPasswordText);
  AppendDisplayName(out, engine);
}

// Sends a "password" request (with the new password of a change, when
// given) and waits for its answer: SUCCESS, FAILURE or PASSWD_CHANGEREQ.
bool SendPasswordRequest(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, const char* password,
                         int32_t passwordLength, const IKwByteString* newPassword, const uint8_t** reply,
                         int32_t* replyLength) {
  IKwByteString payload;
  SshWriter w(payload);
  BeginUserAuthRequest(w, user, userLength, "password");
  // This flag tells the server whether a second password follows, so it must agree with the
  // optional field written below.
  w.PutBool(newPassword != nullptr);
  // A null pointer or a length of zero or less is sent as an empty string, so the field is always
  // present.
  w.PutString(password ? password : "", password && passwordLength > 0 ? size_t(passwordLength) : 0);
  if (newPassword) w.PutString(newPassword->GetString(), size_t(newPassword->length));
  return engine.SendPayloadAndWait(payload, {kMsgUserauthSuccess, kMsgUserauthFailure, kMsgUserauthMethodReply},
                            reply, replyLength);
}

}  // namespace

int RequestPasswordAuth(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, const char* password,
                        int32_t passwordLength, IKwPasswordChangeResult& change) {
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!SendPasswordRequest(engine, user, userLength, password, passwordLength, nullptr, &reply, &replyLength))
    return 0;
  if (reply[0] == kMsgUserauthSuccess) return 1;
  // `change` is left untouched on a plain refusal, so the caller sees no cancel and goes on to its
  // next password.
  if (reply[0] == kMsgUserauthFailure) return 0;
  IKwByteString prompt;
  ChangePromptText(prompt, engine, reply, replyLength);
  // The only other type waited for is PASSWD_CHANGEREQ. The refused login password is passed on as
  // the old one, since the server wants both in the change request.
  return RequestPasswordChange(engine, user, userLength, password, passwordLength, prompt.GetString(), change);
}

int RequestPasswordChange(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, const char* oldPassword,
                          int32_t oldLength, const char* promptText, IKwPasswordChangeResult& change) {
  IKwByteString prompt(promptText ? promptText : "");
  // Each round sends one new password, so after five refusals the function returns 0 without
  // `cancelled`, and the login loop carries on with its next source.
  for (int round = 0; round < kMaxPasswordChangeRounds; ++round) {
    IKwByteString typed;
    // The new password is typed without echo. Cancelling is reported separately from failure
    // because it has to end the login loop as well.
    if (!PromptUserAuthInput(typed, engine, prompt.GetString(), false)) {
      change.cancelled = true;
      return 0;
    }
    const uint8_t* reply = nullptr;
    int32_t replyLength = 0;
    // A new PASSWD_CHANGEREQ says the new password was not acceptable: the
    // user is asked again instead of waiting for a reply that never comes.
    if (!SendPasswordRequest(engine, user, userLength, oldPassword, oldLength, &typed, &reply, &replyLength))
      return 0;
    if (reply[0] == kMsgUserauthSuccess) {
      change.changed = true;
      change.newPassword = std::move(typed);
      return 1;
    }
    if (reply[0] == kMsgUserauthFailure) return 0;
    // Shows the reason the server gave with its latest refusal when the user is asked again.
    ChangePromptText(prompt, engine, reply, replyLength);
  }
  return 0;
}

int IKwSSH_v2_UserAuth_password::Authenticate(IKwSSH_v2_CLI& engine) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params) return 0;
  const char* user = params->user.GetString();
  int32_t userLength = params->user.length;

  IKwByteString promptText("Enter login password for '");
  promptText.AppendBytes(user, userLength);
  promptText.Append("@");
  AppendDisplayName(promptText, engine);
  promptText.Append("'.");

  IKwByteString candidate;
  // An empty profile password means none was set: the first pass then sends nothing and goes
  // straight to the agent.
  bool haveCandidate = !params->password.IsEmpty();
  if (haveCandidate) candidate.CopyFrom(params->password);
  bool fromAgent = false;
  bool lookedUp = false;
  for (;;) {
    if (engine.IsClosed()) return 0;
    // Fresh on each pass, so a cancel or a change reported for one candidate can't affect the
    // next.
    IKwPasswordChangeResult change;
    // With a profile password and an agent entry that both fail, pass 1 sends the first and looks
    // up the second, pass 2 sends that and then prompts, and later passes send what the user
    // typed.
    if (haveCandidate &&
        RequestPasswordAuth(engine, user, userLength, candidate.GetString(), candidate.length, change)) {
      // The Login Agent never replaces an entry, so a password it may still
      // hold for this user and key (one that no longer works, or the one
      // just changed) goes first. After a change the new one is kept.
      ForgetCachedPassword(engine);
      // The source makes no difference: a profile password that worked is stored too. After a
      // change `candidate` is the old password, so the new one is taken from `change`.
      AccessPasswordCache(engine, change.changed ? &change.newPassword : &candidate, kEventAgentAdd, nullptr);
      return 1;
    }
    // Comes before the cancel check, so an agent password that did not log in is removed even if
    // the attempt ends right after.
    if (fromAgent) {
      ForgetCachedPassword(engine);
      fromAgent = false;
    }
    if (change.cancelled || engine.IsClosed()) return 0;
    // The flag limits the agent to one look-up per attempt, whether or not it finds anything;
    // after that only the user supplies candidates.
    if (!lookedUp) {
      lookedUp = true;
      if (AccessPasswordCache(engine, nullptr, kEventAgentLookup, &candidate)) {
        haveCandidate = true;
        fromAgent = true;
        continue;
      }
    }
    // No limit is set on typed passwords here: the loop ends by success, a cancel or a closed
    // connection. A cancel fails this method only, and AuthenticateUser may still try the next
    // one.
    if (!PromptUserAuthInput(candidate, engine, promptText.GetString(), false)) return 0;
    haveCandidate = true;
  }
}

}  // namespace qvn
