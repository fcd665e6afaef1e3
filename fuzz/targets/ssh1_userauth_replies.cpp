// SSH1 user authentication against any server replies: SUCCESS or FAILURE
// to the user's name, to passwords and to the RSA key's offer, challenges of
// any size, IGNORE, DEBUG, DISCONNECT and anything in between. The order is
// password, then the RSA key of the key folder (fuzz_ssh1_user_key.h); the
// user answers a few prompts and then cancels. Every input ends the
// authentication, and it succeeds only if the server sent SMSG_SUCCESS.
//
// Input: the server's messages (packet_script.h), sent as unkeyed packets.

#include <cstring>
#include <string>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_ssh1_user_key.h"
#include "fuzz/support/key_folder.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/scripted_user.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"

using namespace qvn;

namespace {

// The fuzz user's key pair in the key folder.
void PrepareKeyFolder() {
  fuzz::PrepareKeyFolder({{"id_rsa1", fuzz::kFuzzSsh1UserKey, sizeof(fuzz::kFuzzSsh1UserKey)},
                          {"id_rsa1.pub", fuzz::kFuzzSsh1UserPublicKey, std::strlen(fuzz::kFuzzSsh1UserPublicKey)}});
}

bool SentSuccess(const uint8_t* data, size_t size) {
  for (const std::string& m : fuzz::SplitMessages(data, size)) {
    if (!m.empty() && uint8_t(m[0]) == kSsh1SmsgSuccess) return true;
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

  IKwSsh1Prefs prefs;
  IKwConnectionParams params;
  params.user.AssignCString("alice");
  params.password.AssignCString("secret");
  params.host.AssignCString("gw.example");
  fuzz::ScriptedUser user;
  user.Attach(params);
  IKwSSH_v1 engine;
  engine.Attach(peer.socket(), &prefs, &params);
  // A host key, so that the password cache has its key.
  const uint8_t n[] = {0xC3, 0x5A, 0x11, 0x07}, e[] = {0x03};
  engine.hostKey = CreateRsaPublicKey(KeyComponent{n, 4}, KeyComponent{e, 1});

  const bool authenticated = engine.AuthenticateUser();
  if (authenticated) FUZZ_CHECK(SentSuccess(data, size));
  FUZZ_CHECK(!engine.hostKey);
  peer.Drain();
  return 0;
}
