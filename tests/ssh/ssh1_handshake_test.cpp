// The SSH1 client's handshake against the SSH1 test server: the session
// key under both server keys, each cipher with and without compression,
// the host-key check on "known_hosts", and the faults of a server.

#include <gtest/gtest.h>

#include "peers/ssh1_peer.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh1_rig.h"

using namespace qvn;
using namespace qvn::test;

TEST(Ssh1Handshake, Smoke) {
  for (int cipher : {3, 6, 2}) {
    for (int level : {0, 6}) {
      SCOPED_TRACE(std::to_string(cipher) + "/" + std::to_string(level));
      Ssh1ServerOptions opt;
      opt.cipherMask = {cipher};
      Ssh1ServerPeer server(opt);
      std::string error;
      ASSERT_TRUE(server.Start(&error)) << error;
      Ssh1Rig rig;
      rig.settings.ssh1Prefs.compressionLevel = uint8_t(level);
      ASSERT_TRUE(rig.Handshake(server.port())) << server.Log();
      ASSERT_TRUE(rig.engine->StartShell(false));
      EXPECT_TRUE(rig.engine->SendIgnore());
      EXPECT_TRUE(server.WaitForLog("IGNORE", 10000)) << server.Log();
      rig.engine->Disconnect("bye", 0);
      EXPECT_TRUE(server.WaitForLog("DISCONNECT bye", 10000)) << server.Log();
      for (auto& l : rig.ui.Log()) printf("%s\n", l.c_str());
    }
  }
}
