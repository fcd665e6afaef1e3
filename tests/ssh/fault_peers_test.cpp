// Faults against real gateways, with the session's own thread: the gateway
// killed or frozen in the middle of transfers, channels ended by the gateway,
// the destination or the local client, refused channels, and re-key storms.
// Each fault must end only what it hits: its channel is freed, the other
// channels and the listeners go on, or the whole session ends cleanly with
// every thread it started.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/paramiko_forward_peer.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "peers/tunnel_targets.h"
#include "platform/socket_io.h"
#include "support/free_port.h"
#include "support/process_status.h"

using namespace qvn;
using namespace qvn::test;

namespace {

int Threads() {
  auto st = ReadProcessStatus();
  return st ? st->threads : -1;
}

// True once this process runs no more threads than `count`.
bool WaitForThreads(int count, int timeoutMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Threads() > count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// sshd with the legacy algorithms that lets the test account in by password.
SshdOptions PasswordSshd() {
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["PasswordAuthentication"] = "yes";
  return options;
}

}  // namespace

// Data the gateway sent before its CHANNEL_CLOSE belongs to the client: a
// client that asked, half-closed and reads slowly still gets every byte of
// a reply that the destination sent and closed long before.
TEST(FaultPeers, DataBeforeTheGatewaysCloseReachesASlowClient) {
  const std::string reply = PatternBytes(12 << 20, 5);
  ScriptedServer destination([&](ScriptedConnection& c) {
    c.Read(4);
    c.Write(reply);
  });
  auto account = EnsureTestAccount();
  ParamikoForwardPeer paramiko;
  std::string error;
  ASSERT_TRUE(paramiko.Start(&error)) << error;
  SshdPeer sshd(PasswordSshd());
  if (account) {
    ASSERT_TRUE(sshd.Start(&error)) << error;
  }
  struct Gateway {
    const char* name;
    int port;
    std::string user, password;
  };
  std::vector<Gateway> gateways = {{"paramiko", paramiko.port(), "qvn", paramiko.options().password}};
  if (account) gateways.push_back({"sshd", sshd.port(), account->name, account->password});
  for (const Gateway& g : gateways) {
    SCOPED_TRACE(g.name);
    ForwardSession fs(g.port, g.user, g.password);
    fs.AddStatic(destination.port());
    ASSERT_TRUE(fs.Start()) << fs.Log();
    auto s = ConnectLocal(fs.Port(0), 4096);
    ASSERT_TRUE(s);
    ASSERT_TRUE(SendBytes(*s, "GET!"));
    ::shutdown(s->fd(), SHUT_WR);
    std::string got;
    char buffer[16384];
    for (;;) {
      IoResult r = ReceiveSome(*s, buffer, sizeof(buffer), Deadline::AfterMs(30000));
      if (!r.ok() || r.bytes == 0) break;
      got.append(buffer, r.bytes);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(got.size(), reply.size());
    EXPECT_EQ(Sha256Hex(got), Sha256Hex(reply));
    EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.ChannelCount();
    EXPECT_TRUE(fs.Stop()) << fs.Log();
  }
}
