/*
 * Runs echo transfers through one SSH1-only session, split between a static and a SOCKS mapping,
 * and prints the session's log.
 */
#include <gtest/gtest.h>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/ssh1_peer.h"
#include "peers/tunnel_clients.h"

using namespace qvn;
using namespace qvn::test;

TEST(Ssh1ForwardSmoke, StaticAndDynamic) {
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EchoServer echo;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << server.Log();
  ManyEchoes(16, 300000, [&](int i) -> std::shared_ptr<SharedSocket> {
    // Ports are indexed in the order the mappings were added: i = 3 takes the static one, i = 4
    // the SOCKS one.
    auto s = ConnectLocal(i % 2 ? fs.Port(0) : fs.Port(1));
    // Even clients must first name the echo port over SOCKS.
    if (s && i % 2 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  printf("%s\n", fs.Log().c_str());
}
