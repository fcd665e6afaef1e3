// User authentication against any server replies: the service accept, the
// "none" probe's method list, failures with their lists, banners, password
// change requests, keyboard-interactive INFO_REQUESTs, PK_OK, success, and
// anything in between. The methods run in the order publickey (one RSA key
// in the key folder, fuzz_user_key.h), keyboard-interactive, password,
// hostbased (the same key); the user answers a few prompts and then
// cancels. Every input ends the authentication, and it
// succeeds only if the server sent USERAUTH_SUCCESS.
//
// Input: the server's messages (packet_script.h), sent as unkeyed packets.

#include <cstring>
#include <string>

#include "fuzz/support/engine_prefs.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_user_key.h"
#include "fuzz/support/key_folder.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/scripted_user.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth.h"

using namespace qvn;

namespace {

// The fuzz user's key pair in the key folder.
void PrepareKeyFolder() {
  fuzz::PrepareKeyFolder({{"id_rsa", fuzz::kFuzzUserPrivateKey, std::strlen(fuzz::kFuzzUserPrivateKey)},
                          {"id_rsa.pub", fuzz::kFuzzUserPublicKey, std::strlen(fuzz::kFuzzUserPublicKey)}});
}

bool SentSuccess(const uint8_t* data, size_t size) {
  for (const std::string& m : fuzz::SplitMessages(data, size)) {
    if (!m.empty() && uint8_t(m[0]) == 52) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool prepared = false;
  if (!prepared) PrepareKeyFolder(), prepared = true;

  fuzz::FakePeer peer;
  std::string wire = fuzz::PlainPacketsOf(data, size);
  peer.SendAndEnd(wire.data(), wire.size());

  IKwSsh2AlgorithmPrefs prefs;
  fuzz::FillDefaultPrefs(prefs);
  ParseAlgorithmPrefs("publickey,keyboard-interactive,password,hostbased", prefs.userAuth, kAlgorithmGroupUserAuth,
                      int(sizeof(prefs.userAuth)));
  IKwConnectionParams params;
  params.user.AssignCString("alice");
  params.password.AssignCString("secret");
  params.host.AssignCString("gw.example");
  fuzz::ScriptedUser user;
  user.Attach(params);
  IKwSSH_v2_CLI engine;
  engine.prefs = &prefs;
  engine.Attach(peer.socket(), &params);
  engine.sessionId.AssignCString("session identifier of twenty");

  bool authenticated = RequestUserAuthService(engine) == 1 && AuthenticateUser(engine) == 1;
  if (authenticated) FUZZ_CHECK(SentSuccess(data, size));
  peer.Drain();
  return 0;
}
