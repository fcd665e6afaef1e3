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

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "foundation/app_settings.h"
#include "fuzz/support/engine_prefs.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_user_key.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/scripted_user.h"
#include "platform/file_system.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth.h"

using namespace qvn;

namespace {

// A home folder (in this process's fuzz folder) whose key folder holds the
// fuzz user's key pair, registered as the program's settings.
void PrepareKeyFolder() {
  static CAppSettings settings;
  fuzz::InputFile home("home");
  settings.homePath.Reassign(WidePath(home.nativePath()).c_str());
  SetAppSettings(&settings);
  IKwWideString ssh;
  FUZZ_CHECK(GetSshFolderPath(ssh));
  std::string keys = NativePath(ssh.GetString()) + "keys";
  std::error_code error;
  std::filesystem::create_directories(keys, error);
  FUZZ_CHECK(!error);

  const std::pair<const char*, const char*> files[] = {{"/id_rsa", fuzz::kFuzzUserPrivateKey},
                                                       {"/id_rsa.pub", fuzz::kFuzzUserPublicKey}};
  for (auto [name, text] : files) {
    FILE* f = std::fopen((keys + name).c_str(), "w");
    FUZZ_CHECK(f && std::fputs(text, f) >= 0);
    std::fclose(f);
  }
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
