/*
 * Asks the server for the authentication service, then probes it with the method "none", whose
 * answer either logs the user in or lists the methods that may go on. AuthenticateUser runs only
 * the probe, so RequestUserAuthService has to succeed before it.
 */
#include "ssh/ssh2_userauth.h"

#include <cstring>

#include "ssh/ssh2_cli.h"
#include "ssh/ssh2_userauth_wire.h"
#include "ssh/ssh_reader.h"
#include "ssh/ssh_writer.h"

namespace qvn {

namespace {

constexpr char kUserAuthService[] = "ssh-userauth";

}  // namespace

std::unique_ptr<IKwSSH_v2_UserAuth> CreateUserAuthMethod(std::string_view) { return nullptr; }

int RequestUserAuthService(IKwSSH_v2_CLI& engine) {
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kMsgServiceRequest);
  w.PutString(kUserAuthService);
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!SendPayloadAndWait(engine, payload, {kMsgServiceAccept}, &reply, &replyLength)) return 0;
  // The reply was matched by its number, so it has at least that byte and the length left cannot
  // be negative.
  SshReader r(reply + 1, size_t(replyLength - 1));
  std::string_view name;
  return r.ReadString(name) && name == kUserAuthService ? 1 : 0;
}

// Returns 1 for both usable answers, a login or a method list; `authenticated` tells them apart,
// and `methods` stays empty after a login.
int ProbeUserAuthNone(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, IKwByteString& methods,
                      bool* authenticated) {
  methods.Empty();
  if (authenticated) *authenticated = false;
  IKwByteString payload;
  SshWriter w(payload);
  BeginUserAuthRequest(w, user, userLength, "none");
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!SendPayloadAndWait(engine, payload, {kMsgUserauthSuccess, kMsgUserauthFailure}, &reply, &replyLength))
    return 0;
  if (reply[0] == kMsgUserauthSuccess) {
    if (authenticated) *authenticated = true;
    return 1;
  }
  // The partial-success flag after the list plays no part here.
  SshReader r(reply + 1, size_t(replyLength - 1));
  const uint8_t* list = nullptr;
  uint32_t listLength = 0;
  // An empty list leaves no method to try and counts as a failed probe.
  if (!r.ReadString(list, listLength) || listLength == 0) return 0;
  methods.Assign(reinterpret_cast<const char*>(list), int32_t(listLength));
  return 1;
}

int AuthenticateUser(IKwSSH_v2_CLI& engine) {
  IKwConnectionParams* params = engine.ConnectionParams();
  IKwByteString methods;
  bool authenticated = false;
  if (!ProbeUserAuthNone(engine, params ? params->user.GetString() : "", params ? params->user.length : 0, methods,
                         &authenticated))
    return 0;
  if (!authenticated) return 0;
  // Reached only after the server's success message, not on a method list.
  engine.SetFlags(kSsh2Authenticated);
  return 1;
}

}  // namespace qvn
