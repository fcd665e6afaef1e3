// A whole key exchange against any server messages: KEXINIT, the group of a
// group exchange, the Diffie-Hellman reply with the host key, f and the
// signature, NEWKEYS, and anything in between. Every input ends the
// exchange (the peer stops sending after it), and none completes it: the
// exchange hash holds our fresh random e, so no input can carry a valid
// signature over it, and an exchange that succeeded without one would be
// the fault.
//
// Input: the server's messages (packet_script.h), sent as unkeyed packets.

#include "fuzz/support/engine_prefs.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/scripted_user.h"
#include "ssh/connection/ssh2_cli.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer peer;
  std::string wire = fuzz::PlainPacketsOf(data, size);
  peer.SendAndEnd(wire.data(), wire.size());

  IKwSsh2AlgorithmPrefs prefs;
  fuzz::FillDefaultPrefs(prefs);
  IKwConnectionParams params;
  params.V_C.AssignCString("SSH-2.0-QVN_1.1.0_LIB.2.1");
  params.V_S.AssignCString("SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3");
  fuzz::ScriptedUser user;
  user.Attach(params);
  IKwSSH_v2_CLI engine;
  engine.prefs = &prefs;
  engine.Attach(peer.socket(), &params);
  FUZZ_CHECK(!engine.RunInitialKeyExchange());
  peer.Drain();
  return 0;
}
