// The connection layer's answers to the gateway (global requests, channel
// opens and requests, disconnect texts), the preset ports, and the
// keep-alive, against a scripted gateway.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "forward_rig.h"
#include "peers/echo_server.h"
#include "platform/name_resolver.h"
#include "ssh/connection/preset_ports.h"
#include "ssh/session/session_callback.h"

using namespace qvn;
using namespace qvn::test;

namespace {

Bytes Entry(uint32_t local, uint32_t destination, const std::string& host) {
  Bytes b = U32(local);
  Bytes d = U32(destination);
  Bytes h = Str(host);
  b.insert(b.end(), d.begin(), d.end());
  b.insert(b.end(), h.begin(), h.end());
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

}  // namespace

TEST(PresetPorts, ReplyParsing) {
  struct Case {
    const char* name;
    Bytes data;
    bool ok;
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> entries;
  };
  const Case cases[] = {
      {"too short", {0, 0, 1}, true, {}},
      {"no entries", U32(0), true, {}},
      {"two entries", Join({U32(2), Entry(9000, 80, "a"), Entry(8000, 81, "bb")}), true,
       {{9000, 80, "a"}, {8000, 81, "bb"}}},
      {"list ends before an entry", Join({U32(3), Entry(9000, 80, "a"), Entry(8000, 81, "bb")}), false, {}},
      {"short last entry", Join({U32(2), Entry(9000, 80, "a"), U32(7000), {0, 0}}), true,
       {{9000, 80, "a"}, {7000, 0, ""}}},
      {"short entry before the last", Join({U32(3), Entry(9000, 80, "a"), U32(7000), {0, 0}}), false, {}},
      {"host past the data", Join({U32(1), U32(9000), U32(80), U32(50), {'x'}}), true, {{9000, 80, ""}}},
      {"host length with the top bit", Join({U32(2), U32(9000), U32(80), U32(0x80000001), Entry(1, 2, "z")}), false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IKwPresetPort> entries;
    EXPECT_EQ(ParsePresetPortsReply(c.data.data(), c.data.size(), entries), c.ok);
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].localPort, std::get<0>(c.entries[i]));
      EXPECT_EQ(entries[i].destinationPort, std::get<1>(c.entries[i]));
      EXPECT_EQ(entries[i].destinationHost, std::get<2>(c.entries[i]));
    }
  }
}

TEST(PresetPorts, MappingsJoinAheadOfTheProfilesInPortOrder) {
  IKwPortMappingList list;
  list.AddMapping("profile", 8000, 80, false);
  std::vector<IKwPresetPort> entries = {
      {9500, 22, "c"}, {0, 1, "dropped"}, {8000, 1, "taken"}, {9000, 443, "a"}, {70000, 1, "too large"}, {9100, 0, "no port"}};
  std::string refused;
  AddPresetMappings(entries, list, &refused);
  std::vector<int32_t> ports;
  for (IKwPortMapping* m = list.first; m; m = m->next) ports.push_back(m->localPort);
  EXPECT_EQ(ports, (std::vector<int32_t>{9000, 9500, 8000}));
  EXPECT_EQ(list.first->preset, 1);
  EXPECT_STREQ(list.first->destinationHost, "a");
  EXPECT_EQ(refused,
            "Preset port 70000 (to too large, port 1) is out of range and was not mapped.\r\n"
            "Preset port 9100 (to no port, port 0) is out of range and was not mapped.");
}

TEST(PresetPorts, RequestedOnlyWhenTheProfileAllowsAndOpenedThroughThePresetType) {
  {
    ForwardRig rig;
    rig.mappings().AddMapping("h", 0, 80, false);
    ASSERT_TRUE(rig.Start());
    // The first thing the engine sends is our reaction to this request.
    rig.gateway->Send(Msg(80, {Str("probe"), {1}}));
    auto m = rig.gateway->NextAny();
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[0], 82);
  }
  ForwardRig rig;
  rig.mappings().flags = IKwPortMappingList::kUseServerPresetPorts;
  std::thread gateway([&] {
    auto request = rig.gateway->Next({80});
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, Msg(80, {Str("preset-direct-tcpip@varnel.com"), {1}}));
    rig.gateway->Send(Msg(81, {U32(1), Entry(0, 3389, "desk.example")}));
  });
  ASSERT_TRUE(rig.Start());
  gateway.join();
  // An entry for local port 0 is dropped.
  EXPECT_EQ(rig.Mapping(0), nullptr);
}

TEST(PresetPorts, PresetMappingListensAndOpensThePresetChannel) {
  ForwardRig rig;
  rig.mappings().flags = IKwPortMappingList::kUseServerPresetPorts;
  rig.mappings().AddMapping("profile", 0, 80, false);
  std::thread gateway([&] {
    auto request = rig.gateway->Next({80});
    if (request) rig.gateway->Send(Msg(81, {U32(1), Entry(65000, 3389, "desk.example")}));
  });
  ASSERT_TRUE(rig.Start());
  gateway.join();
  ASSERT_TRUE(rig.Mapping(0));
  ASSERT_EQ(rig.Mapping(0)->preset, 1);
  if (rig.Mapping(0)->lastError != 0) GTEST_SKIP() << "port 65000 is taken on this machine";
  auto client = ConnectLocal(65000);
  ASSERT_TRUE(client);
  auto open = rig.gateway->Next({90});
  ASSERT_TRUE(open);
  auto parsed = ParseOpen(*open);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->type, "preset-direct-tcpip@varnel.com");
  EXPECT_EQ(ReadU32(parsed->data, 0), 3389u);  // no host, the port first
  EXPECT_EQ(parsed->data.size(), 4 + 4 + 9 + 4u);
}

// What the gateway asks of us: global requests always fail, channel opens
// of any type are refused with reason 3, channel requests wanting a reply
// get a failure, "exit-status" none.
TEST(ConnectionLayer, AnswersToTheGatewaysRequests) {
  ForwardRig rig;
  rig.mappings().AddMapping("h", 0, 80, false);
  ASSERT_TRUE(rig.Start());
  rig.gateway->Send(Msg(80, {Str("keepalive@openssh.com"), {0}}));
  auto m = rig.gateway->NextAny();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Bytes{82});

  rig.gateway->Send(Msg(90, {Str("session"), U32(77), U32(0x10000), U32(0x8000)}));
  m = rig.gateway->NextAny();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Msg(92, {U32(77), U32(3), Str(""), Str("")}));
  rig.gateway->Send(Msg(90, {Str("forwarded-tcpip"), U32(78), U32(0x10000), U32(0x8000), Str("0.0.0.0"), U32(1)}));
  m = rig.gateway->NextAny();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Msg(92, {U32(78), U32(2), Str(""), Str("")}));

  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(rig.AcceptOpen(40));
  rig.gateway->Send(Msg(98, {U32(1), Str("exit-status"), {0}, U32(0)}));
  rig.gateway->Send(Msg(98, {U32(1), Str("keepalive@openssh.com"), {1}}));
  m = rig.gateway->Next({100});
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Msg(100, {U32(40)}));
}

// Where a remote mapping's destination is 0.0.0.0, written or resolved, the
// gateway's open is refused (a connect would reach this machine); a Stop
// while the destination is being looked up ends the look-up at once, and
// with it the connection's thread.
TEST(ConnectionLayer, RemoteForwardDestinationsAreCheckedAndStoppable) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  SetHostLookupForTesting([gate](const std::string& name, uint32_t* address) {
    if (name == "slow.test") {
      std::unique_lock<std::mutex> lock(gate->mutex);
      gate->entered = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->open; });
    }
    *address = 0;  // every name stands for 0.0.0.0
    return 0;
  });
  EchoServer echo;
  ForwardRig rig;
  rig.remoteMappings().AddMapping("0.0.0.0", 6001, echo.port(), false);
  rig.remoteMappings().AddMapping("any.test", 6002, echo.port(), false);
  rig.remoteMappings().AddMapping("slow.test", 6003, echo.port(), false);
  std::thread gateway([&] {
    for (int i = 0; i < 3; ++i) {
      if (!rig.gateway->Next({80})) return;
      rig.gateway->Send(Msg(81, {}));
    }
  });
  ASSERT_TRUE(rig.Start());
  gateway.join();
  const auto forwardedOpen = [](uint32_t sender, uint32_t port) {
    return Msg(90, {Str("forwarded-tcpip"), U32(sender), U32(0x100000), U32(0x8000), Str("127.0.0.1"), U32(port),
                    Str("10.0.0.9"), U32(5555)});
  };
  for (uint32_t port : {6001u, 6002u}) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(rig.gateway->Send(forwardedOpen(port, port)));
    auto answer = rig.gateway->Next({91, 92});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[0], 92);
    EXPECT_EQ(ReadU32(*answer, 1), port);
    EXPECT_EQ(ReadU32(*answer, 5), 2u);
  }
  EXPECT_EQ(echo.connections(), 0);

  ASSERT_TRUE(rig.gateway->Send(forwardedOpen(7, 6003)));
  {
    std::unique_lock<std::mutex> lock(gate->mutex);
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->entered; }));
  }
  EXPECT_TRUE(rig.Stop(10000));
  for (int i = 0; i < 500 && rig.engine.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(rig.engine.use_count(), 1) << "a connection thread still waits for its look-up";
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();
  SetHostLookupForTesting(nullptr);
}

// The user name and password are needed only for the handshake: once it
// succeeded they are gone from the connection parameters, before the
// session counts as started.
TEST(ConnectionLayer, CredentialsAreReleasedAfterTheHandshake) {
  ForwardRig rig;
  rig.mappings().AddMapping("h", 0, 80, false);
  rig.params.user.AssignCString("alice");
  rig.params.password.AssignCString("s3cret");
  ASSERT_TRUE(rig.Start());
  EXPECT_TRUE(rig.params.user.IsEmpty());
  EXPECT_TRUE(rig.params.password.IsEmpty());
  EXPECT_EQ(rig.params.password.buffer, nullptr);
  EXPECT_FALSE(rig.params.host.IsEmpty());  // what the log lines name stays
}

// The gateway's disconnect texts are collected and reported after the run.
TEST(ConnectionLayer, DisconnectTextsAreCollected) {
  struct Case {
    uint32_t reason;
    std::string description;
    std::string line;
  };
  const Case cases[] = {
      {2, "", "Received SSH_MSG_DISCONNECT (Reason Code: 2)"},
      {11, "bye now", "bye now (Reason Code: 11)"},
      {0, "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ForwardRig rig;
    rig.mappings().AddMapping("h", 0, 80, false);
    ASSERT_TRUE(rig.Start());
    rig.gateway->Send(Msg(1, {U32(c.reason), Str(c.description), Str("")}));
    ASSERT_TRUE(rig.WaitForRunEnd(10000));
    EXPECT_TRUE(rig.HasLine(c.line)) << testing::PrintToString(rig.Lines());
    EXPECT_FALSE(rig.HasLine("SSH2 session denied."));
  }
}

// An idle session sends SSH_MSG_IGNORE after the keep-alive time.
TEST(ConnectionLayer, KeepAliveSendsIgnoreWhenIdle) {
  ForwardRig rig;
  rig.mappings().AddMapping("h", 0, 80, false);
  ASSERT_TRUE(rig.Start(1));
  auto m = rig.gateway->Next({2}, 10000);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Msg(2, {Str("")}));
}

// Forwarded traffic counts as activity: while a connection moves data more
// often than the keep-alive time, no SSH_MSG_IGNORE goes out.
TEST(ConnectionLayer, KeepAliveStaysQuietWhileDataFlows) {
  ForwardRig rig;
  rig.mappings().AddMapping("h", 0, 80, false);
  ASSERT_TRUE(rig.Start(3));
  auto client = ConnectLocal(rig.Port(0));
  auto open = rig.AcceptOpen(8);
  ASSERT_TRUE(open);
  std::vector<uint8_t> seen;
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(SendBytes(*client, "tick"));
    for (;;) {
      auto m = rig.gateway->NextAny();
      ASSERT_TRUE(m);
      seen.push_back((*m)[0]);
      if ((*m)[0] == 94) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), uint8_t(2)), 0);
}

// While a key exchange runs, channel data waits; it goes out once the
// exchange has ended.
TEST(ConnectionLayer, ChannelDataWaitsForTheKeyExchange) {
  ForwardRig rig;
  rig.mappings().AddMapping("h", 0, 80, false);
  ASSERT_TRUE(rig.Start());
  rig.engine->SetFlags(kSsh2KexRunning);
  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(rig.AcceptOpen(5));
  ASSERT_TRUE(SendBytes(*client, "held back"));
  // Other packets still flow meanwhile.
  rig.gateway->Send(Msg(80, {Str("x"), {1}}));
  auto m = rig.gateway->NextAny();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, Bytes{82});
  rig.engine->ClearFlags(kSsh2KexRunning);
  rig.engine->WakeAllChannels();
  m = rig.gateway->Next({94});
  ASSERT_TRUE(m);
  EXPECT_EQ(std::string(m->begin() + 9, m->end()), "held back");
}

// A remote mapping: "tcpip-forward" before the session starts, then the
// gateway's "forwarded-tcpip" opens reach the mapping's destination.
TEST(ConnectionLayer, RemoteForwardsReachTheirDestination) {
  EchoServer echo;
  ForwardRig rig;
  IKwPortMapping* remote = rig.remoteMappings().AddMapping("127.0.0.1", 0, echo.port(), false);
  std::thread gateway([&] {
    auto request = rig.gateway->Next({80});
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, Msg(80, {Str("tcpip-forward"), {1}, Str("127.0.0.1"), U32(0)}));
    rig.gateway->Send(Msg(81, {U32(6022)}));
  });
  ASSERT_TRUE(rig.Start());
  gateway.join();
  EXPECT_EQ(remote->localPort, 6022);

  rig.gateway->Send(Msg(90, {Str("forwarded-tcpip"), U32(31), U32(0x100000), U32(0x8000), Str("127.0.0.1"),
                             U32(6022), Str("10.0.0.9"), U32(5555)}));
  auto confirmation = rig.gateway->Next({91, 92});
  ASSERT_TRUE(confirmation);
  ASSERT_EQ((*confirmation)[0], 91);
  EXPECT_EQ(ReadU32(*confirmation, 1), 31u);
  const uint32_t ours = ReadU32(*confirmation, 5);
  rig.gateway->Send(Msg(94, {U32(ours), Str("ping through the gateway")}));
  auto echoed = rig.gateway->Next({94});
  ASSERT_TRUE(echoed);
  EXPECT_EQ(std::string(echoed->begin() + 9, echoed->end()), "ping through the gateway");
  EXPECT_TRUE(rig.WaitForEvent(kEventConnectionCount, kCountRemoteStarted));

  // A port nobody asked for is refused with reason 2.
  rig.gateway->Send(Msg(90, {Str("forwarded-tcpip"), U32(32), U32(0x100000), U32(0x8000), Str("127.0.0.1"),
                             U32(7000), Str("10.0.0.9"), U32(5556)}));
  auto refusal = rig.gateway->Next({92});
  ASSERT_TRUE(refusal);
  EXPECT_EQ(ReadU32(*refusal, 1), 32u);
  EXPECT_EQ(ReadU32(*refusal, 5), 2u);

  // So is the mapped port under an address that only begins like ours.
  rig.gateway->Send(Msg(90, {Str("forwarded-tcpip"), U32(33), U32(0x100000), U32(0x8000),
                             Str(std::string("127.0.0.1\0x", 11)), U32(6022), Str("10.0.0.9"), U32(5557)}));
  refusal = rig.gateway->Next({91, 92});
  ASSERT_TRUE(refusal);
  EXPECT_EQ((*refusal)[0], 92);
  EXPECT_EQ(ReadU32(*refusal, 1), 33u);
}
