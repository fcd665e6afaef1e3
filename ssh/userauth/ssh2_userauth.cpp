/*
 * Drives user authentication from the service request to the first method that succeeds. The
 * service must be accepted before AuthenticateUser runs; that function first sends a "none"
 * request to learn what the server offers, then walks the profile's preference slots and tries
 * those the server also listed. Each attempt gets a fresh method object, which is handed the
 * engine and runs its own message exchange. Success, by "none" or by a method, is recorded as a
 * flag on the engine.
 */
#include "ssh/userauth/ssh2_userauth.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "ssh/codec/ascii_name.h"
#include "ssh/session/session_callback.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth_kbdint.h"
#include "ssh/userauth/ssh2_userauth_password.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_publickey.h"
#include "ssh/userauth/ssh2_userauth_wire.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {

constexpr char kUserAuthService[] = "ssh-userauth";

}  // namespace

// Each attempt owns its object through the unique_ptr, so no state carries over from one method to
// the next. A name without a class gives null, which the caller must check.
std::unique_ptr<IKwSSH_v2_UserAuth> CreateUserAuthMethod(std::string_view name) {
  if (EqualsAsciiNoCase(name, "password")) return std::make_unique<IKwSSH_v2_UserAuth_password>();
  if (EqualsAsciiNoCase(name, "keyboard-interactive"))
    return std::make_unique<IKwSSH_v2_UserAuth_keyboard_interactive>();
  if (EqualsAsciiNoCase(name, "publickey")) return std::make_unique<IKwSSH_v2_UserAuth_publickey>();
  if (EqualsAsciiNoCase(name, "hostbased")) return std::make_unique<IKwSSH_v2_UserAuth_hostbased>();
  return nullptr;
}

int RequestUserAuthService(IKwSSH_v2_CLI& engine) {
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kMsgServiceRequest);
  w.PutString(kUserAuthService);
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!engine.SendPayloadAndWait(payload, {kMsgServiceAccept}, &reply, &replyLength)) return 0;
  // The first byte is the message number, so the fields start one byte in.
  SshReader r(reply + 1, size_t(replyLength - 1));
  std::string_view name;
  // The echoed name is compared exactly, case included, unlike the method names below.
  return r.ReadString(name) && name == kUserAuthService ? 1 : 0;
}

int ProbeUserAuthNone(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, IKwByteString& methods,
                      bool* authenticated) {
  // Both outputs are reset before anything is sent, so a caller never sees old values after a
  // failure.
  methods.Empty();
  if (authenticated) *authenticated = false;
  IKwByteString payload;
  SshWriter w(payload);
  BeginUserAuthRequest(w, user, userLength, "none");
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!engine.SendPayloadAndWait(payload, {kMsgUserauthSuccess, kMsgUserauthFailure}, &reply, &replyLength))
    return 0;
  if (reply[0] == kMsgUserauthSuccess) {
    if (authenticated) *authenticated = true;
    return 1;
  }
  // The partial-success flag after the list plays no part here.
  SshReader r(reply + 1, size_t(replyLength - 1));
  const uint8_t* list = nullptr;
  uint32_t listLength = 0;
  // An empty list counts as failure, so a result of 1 with empty `methods` can only mean that
  // "none" was accepted.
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
  if (authenticated) {
    // The server let the user in without any method: that is a login.
    NotifyEngineText(engine, kEventLogText, "'%s' user auth. method succeeded!", "none");
    engine.SetFlags(kSsh2Authenticated);
    return 1;
  }

  // The server's list as its comma-separated items (not trimmed); the list
  // of the probe holds for the whole authentication.
  std::string_view list(methods.GetString(), size_t(methods.length));
  std::vector<std::string_view> offered;
  // For "password,publickey" the first pass finds the comma at 8, stores "password" and sets start
  // to 9; the second finds none, stores "publickey" and stops. The last item is stored before the
  // break, so a list without commas still gives one item.
  for (size_t start = 0;;) {
    size_t comma = list.find(',', start);
    offered.push_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }

  const uint8_t* order = engine.prefs ? engine.prefs->userAuth : nullptr;
  constexpr int kOrderSlots = int(sizeof(IKwSsh2AlgorithmPrefs::userAuth));
  // The outer loop runs over the profile's order, so the user's preference decides and the
  // server's order has no effect. Without prefs nothing is tried and the result is 0.
  for (int position = 0; order && position < kOrderSlots; ++position) {
    // The first unused slot ends the list, so slots behind it are not looked at; an id without a
    // name is merely skipped.
    if (engine.IsClosed() || order[position] == kUnusedAlgorithmSlot) break;
    const char* name = GetAlgorithmName(order[position], kAlgorithmGroupUserAuth);
    if (!name) continue;
    for (std::string_view item : offered) {
      if (engine.IsClosed()) break;
      if (!EqualsAsciiNoCase(item, name)) continue;
      std::unique_ptr<IKwSSH_v2_UserAuth> method = CreateUserAuthMethod(name);
      if (!method) break;
      NotifyEngineText(engine, kEventLogText, "Trying '%s' user auth. method...", method->GetName());
      int ok = method->Authenticate(engine);
      NotifyEngineText(engine, kEventLogText,
                       ok ? "'%s' user auth. method succeeded!" : "'%s' user auth. method failed!",
                       method->GetName());
      if (ok) {
        engine.SetFlags(kSsh2Authenticated);
        return 1;
      }
      // One attempt per slot: a method the server lists twice is not run again, and a failed one
      // gives way to the next slot.
      break;
    }
  }
  return 0;
}

}  // namespace qvn
