/*
 * Runs the proxy client over real loopback connections against a scripted proxy that plays SOCKS
 * 4, 4a, 5 or HTTP CONNECT. RunProxy does this for most tests: it starts the server, makes one
 * connection attempt and returns the result, the error text and the bytes the proxy received. The
 * tests then compare requests byte for byte, and check split, malformed, refusing and stalled
 * replies as well as input that has to be refused before anything is sent. The last test drives
 * the client from a second thread, to shut its socket down in the middle of a step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "peers/scripted_server.h"
#include "platform/socket_io.h"
#include "ssh/link/proxy_client.h"

using namespace qvn;
using namespace qvn::test;
using namespace std::chrono_literals;

namespace {

// Builds a string from byte values, which may include zeros and values above 127. A plain literal
// converted to a string would end at its first zero byte.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

struct ProxyRun {
  bool ok = false;
  std::string error;
  std::string ipText;
  std::string received;  // everything the proxy read
  int connections = 0;
};

// Runs ConnectThroughProxy against a scripted proxy: the script gets the
// connection; the client sends to the gateway `host`:`port`.
ProxyRun RunProxy(int32_t type, const char* host, int32_t port,
                  std::function<void(ScriptedConnection&)> script, const char* user = nullptr,
                  const char* password = nullptr, int64_t stepMs = 10000, int32_t portOffset = 0) {
  // Carries the received bytes from the connection handler to the test. It is declared before the
  // server because the handler refers to it, and it can be set only once, so a run allows for a
  // single connection.
  std::promise<std::string> received;
  auto receivedFuture = received.get_future();
  ScriptedServer server([&](ScriptedConnection& c) {
    script(c);
    c.Pause(50);  // let the client finish reading
    received.set_value(c.received());
  });
  IKwProxySettings proxy;
  // A non-zero portOffset moves the configured port away from the one the server really listens
  // on.
  proxy.Set("127.0.0.1", type, server.port() + portOffset, nullptr, user, password);
  auto s = SharedSocket::CreateTcp();
  // The marker text lets a test tell an address the client filled in from one it left alone.
  IKwByteString ipText("unset"), error;
  ProxyWaits waits;
  waits.stepMs = stepMs;
  ProxyRun run;
  run.ok = ConnectThroughProxy(host, proxy, *s, port, ipText, error, waits);
  run.error = error.GetString();
  run.ipText = ipText.GetString();
  // Shutting down before collecting lets a script that waits for the peer to close return, and
  // only then does the handler set the promise.
  s->Shutdown();
  // A client that failed before connecting leaves nothing to collect.
  if (server.WaitForConnections(1, 500) && receivedFuture.wait_for(20s) == std::future_status::ready) {
    run.received = receivedFuture.get();
  }
  // Read after the wait above, so a late connection has had up to 500 ms to show up in the count.
  run.connections = server.connections();
  return run;
}

}  // namespace

TEST(ProxyClient, RequestsOnTheWire) {
  // What each kind sends, checked byte for byte by a proxy that accepts.
  ProxyRun socks4 = RunProxy(kProxySocks4, "localhost", 22, [](ScriptedConnection& c) {
    // The request is 9 bytes: version, command, two port bytes, four address bytes and the zero
    // that ends an empty user id.
    c.Read(9);
    // A SOCKS 4 reply starts with 0, not 4, and 90 means granted. The last six bytes carry nothing
    // the client needs here.
    c.Write(B({0, 90, 0, 0, 0, 0, 0, 0}));
  });
  EXPECT_TRUE(socks4.ok) << socks4.error;
  EXPECT_EQ(socks4.received, B({4, 1, 0, 22, 127, 0, 0, 1, 0}));
  EXPECT_EQ(socks4.ipText, "127.0.0.1");  // resolved for the request

  ProxyRun socks4a = RunProxy(kProxySocks4a, "gw.example", 2222, [](ScriptedConnection& c) {
    c.ReadUntil(std::string("gw.example") + '\0');
    c.Write(B({0, 90, 0, 0, 0, 0, 0, 0}));
  });
  EXPECT_TRUE(socks4a.ok) << socks4a.error;
  EXPECT_EQ(socks4a.received, B({4, 1, 0x08, 0xAE, 0, 0, 0, 1, 0}) + "gw.example" + '\0');
  // The name is left for the proxy to resolve, so the client has no address to report.
  EXPECT_EQ(socks4a.ipText, "unset");

  ProxyRun socks4aDotted = RunProxy(kProxySocks4a, "10.1.2.3", 22, [](ScriptedConnection& c) {
    c.Read(9);
    c.Write(B({0, 90, 0, 0, 0, 0, 0, 0}));
  });
  // A dotted address needs no resolving, so even the 4a type sends it in the address field and
  // appends no name.
  EXPECT_EQ(socks4aDotted.received, B({4, 1, 0, 22, 10, 1, 2, 3, 0}));

  ProxyRun socks5 = RunProxy(kProxySocks5, "gw.example", 22, [](ScriptedConnection& c) {
    c.Read(3);
    c.Write(B({5, 0}));
    // The connect request is a 4-byte head, one length byte, the 10 characters of the name and two
    // port bytes, 17 in all.
    c.Read(4 + 1 + 10 + 2);
    c.Write(B({5, 0, 0, 1, 127, 0, 0, 1, 0, 22}));
  });
  EXPECT_TRUE(socks5.ok) << socks5.error;
  EXPECT_EQ(socks5.received, B({5, 1, 0}) + B({5, 1, 0, 3, 10}) + "gw.example" + B({0, 22}));

  ProxyRun socks5Auth = RunProxy(
      kProxySocks5UserPassword, "10.0.0.9", 443,
      [](ScriptedConnection& c) {
        c.Read(4);
        c.Write(B({5, 2}));
        // The login is a version byte, then each field behind its own length byte: 5 for "alice"
        // and 6 for "s3cret".
        c.Read(1 + 1 + 5 + 1 + 6);
        c.Write(B({1, 0}));
        c.Read(10);
        c.Write(B({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
      },
      "alice", "s3cret");
  EXPECT_TRUE(socks5Auth.ok) << socks5Auth.error;
  // The greeting offers two methods, 0 for no login and 2 for user name and password. Port 443 is
  // sent as 1, 187, since 256 + 187 = 443.
  EXPECT_EQ(socks5Auth.received, B({5, 2, 0, 2}) + B({1, 5}) + "alice" + B({6}) + "s3cret" +
                                     B({5, 1, 0, 1, 10, 0, 0, 9, 1, 187}));

  ProxyRun http = RunProxy(kProxyHttp, "gw.example", 22, [](ScriptedConnection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Write("HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n");
  }, "alice", "pw");
  EXPECT_TRUE(http.ok) << http.error;
  // No Proxy-Authorization header, even with a user name configured.
  EXPECT_EQ(http.received, "CONNECT gw.example:22 HTTP/1.1\r\nHost: gw.example:22\r\n\r\n");
}

TEST(ProxyClient, RepliesSplitIntoSegmentsAreReadWhole) {
  // Every reply byte in its own segment, including a SOCKS 5 reply that
  // names a 200-byte host.
  auto dribble = [](ScriptedConnection& c, const std::string& bytes) {
    // The pauses keep the bytes from being delivered together, so a client that expects a whole
    // reply from one receive would fail.
    for (char b : bytes) {
      c.Write(std::string(1, b));
      c.Pause(2);
    }
  };
  ProxyRun socks5 = RunProxy(kProxySocks5, "gw.example", 22, [&](ScriptedConnection& c) {
    c.Read(3);
    dribble(c, B({5, 0}));
    c.Read(17);
    // The reply is 5 + 200 + 2 = 207 bytes, which takes over 400 ms to send and still fits the
    // 10-second step limit.
    dribble(c, B({5, 0, 0, 3, 200}) + std::string(200, 'n') + B({0, 22}));
  });
  EXPECT_TRUE(socks5.ok) << socks5.error;

  ProxyRun socks4 = RunProxy(kProxySocks4, "127.0.0.1", 22, [&](ScriptedConnection& c) {
    c.Read(9);
    dribble(c, B({0, 90, 1, 2, 3, 4, 5, 6}));
  });
  EXPECT_TRUE(socks4.ok) << socks4.error;

  ProxyRun http = RunProxy(kProxyHttp, "gw", 22, [&](ScriptedConnection& c) {
    c.ReadUntil("\r\n\r\n");
    dribble(c, "HTTP/1.1 200 OK\r\nA: b\r\n\r\n");
  });
  EXPECT_TRUE(http.ok) << http.error;
}

TEST(ProxyClient, MalformedAndRefusingRepliesGiveTheirMessages) {
  using Script = std::function<void(ScriptedConnection&)>;
  auto socks5Then = [](std::string method, std::string connectReply) -> Script {
    // Captures by value because the script runs after socks5Then has returned and its arguments
    // are gone.
    return [=](ScriptedConnection& c) {
      c.Read(3);
      c.Write(method);
      // An empty connectReply marks a case that should already fail on the method reply, so no
      // connect request is awaited.
      if (connectReply.empty()) return;
      c.Read(10);
      c.Write(connectReply);
    };
  };
  auto httpReply = [](std::string reply) -> Script {
    return [=](ScriptedConnection& c) {
      c.ReadUntil("\r\n\r\n");
      c.Write(reply);
    };
  };
  // One row for each bad reply, with the exact message expected. A clear refusal and an unreadable
  // reply give different messages, except that a login reply with the wrong version byte counts as
  // rejected.
  struct Case {
    const char* what;
    int32_t type;
    Script script;
    const char* message;
    const char* user = nullptr;
  } cases[] = {
      {"socks4 refused", kProxySocks4,
       [](ScriptedConnection& c) { c.Read(9); c.Write(B({0, 91, 0, 0, 0, 0, 0, 0})); },
       kProxyRejected},
      {"socks4 wrong version byte", kProxySocks4,
       [](ScriptedConnection& c) { c.Read(9); c.Write(B({4, 90, 0, 0, 0, 0, 0, 0})); },
       kProxyUnrecognizable},
      {"socks4 short reply then close", kProxySocks4,
       [](ScriptedConnection& c) { c.Read(9); c.Write(B({0, 90, 0, 0})); }, kProxyUnrecognizable},
      {"socks5 no acceptable method", kProxySocks5, socks5Then(B({5, 0xFF}), ""), kProxyRejected},
      {"socks5 wrong version", kProxySocks5, socks5Then(B({4, 0}), ""), kProxyUnrecognizable},
      {"socks5 user method without user", kProxySocks5, socks5Then(B({5, 2}), ""),
       kProxyUnrecognizable},
      {"socks5 connect refused", kProxySocks5,
       socks5Then(B({5, 0}), B({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})), kProxyRejected},
      {"socks5 unknown address type", kProxySocks5,
       socks5Then(B({5, 0}), B({5, 0, 0, 7, 0, 0, 0, 0, 0, 0})), kProxyUnrecognizable},
      {"socks5 empty name in reply", kProxySocks5,
       socks5Then(B({5, 0}), B({5, 0, 0, 3, 0, 0, 22})), kProxyUnrecognizable},
      {"socks5 reply cut short", kProxySocks5, socks5Then(B({5, 0}), B({5, 0, 0, 1, 127, 0})),
       kProxyUnrecognizable},
      {"rfc1929 bad status", kProxySocks5UserPassword,
       [](ScriptedConnection& c) { c.Read(4); c.Write(B({5, 2})); c.Read(10); c.Write(B({1, 1})); },
       kProxyAuthFailed, "alice"},
      {"rfc1929 wrong version", kProxySocks5UserPassword,
       [](ScriptedConnection& c) { c.Read(4); c.Write(B({5, 2})); c.Read(10); c.Write(B({5, 0})); },
       kProxyRejected, "alice"},
      {"http 407", kProxyHttp,
       httpReply("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n"),
       kProxyRejected},
      {"http not http", kProxyHttp, httpReply("SSH-2.0-OpenSSH\r\n\r\n"), kProxyUnrecognizable},
      {"http no blank after version", kProxyHttp, httpReply("HTTP/1.1\r\n\r\n"),
       kProxyUnrecognizable},
      {"http closed before the empty line", kProxyHttp, httpReply("HTTP/1.1 200 OK\r\nA: b\r\n"),
       kProxyUnrecognizable},
      {"http endless status line", kProxyHttp, httpReply("HTTP/1.1 200 " + std::string(9000, 'x')),
       kProxyUnrecognizable},
      {"http endless headers", kProxyHttp,
       httpReply("HTTP/1.1 200 OK\r\n" + std::string(70000, 'h') + "\r\n\r\n"), kProxyUnrecognizable},
  };
  for (const auto& c : cases) {
    ProxyRun run = RunProxy(c.type, "127.0.0.1", 22, c.script, c.user, "pw");
    EXPECT_FALSE(run.ok) << c.what;
    EXPECT_EQ(run.error, c.message) << c.what;
  }
  // An empty line of control bytes only ends the headers; the status may
  // come from any HTTP version and have blanks before its code.
  ProxyRun lenient = RunProxy(kProxyHttp, "gw", 22, httpReply("HTTP/2 \t 204 x\r\nA: b\r\n\x01\r\n"));
  // The reply carries 204, so success does not depend on the code being exactly 200.
  EXPECT_TRUE(lenient.ok) << lenient.error;
}

TEST(ProxyClient, StalledProxiesTimeOutAtEveryStep) {
  using Script = std::function<void(ScriptedConnection&)>;
  // Each script stops at a different point and holds the connection open. Several first send part
  // of a reply, so the limit must also cover a reply that has begun.
  struct Case {
    const char* what;
    int32_t type;
    Script script;
  } cases[] = {
      {"http status", kProxyHttp, [](ScriptedConnection& c) { c.ReadUntil("\r\n\r\n"); c.HoldUntilStopped(); }},
      {"http headers", kProxyHttp,
       [](ScriptedConnection& c) { c.ReadUntil("\r\n\r\n"); c.Write("HTTP/1.1 200 OK\r\n"); c.HoldUntilStopped(); }},
      {"socks4 reply", kProxySocks4, [](ScriptedConnection& c) { c.Read(9); c.Write(B({0, 90})); c.HoldUntilStopped(); }},
      {"socks5 method", kProxySocks5, [](ScriptedConnection& c) { c.Read(3); c.Write(B({5})); c.HoldUntilStopped(); }},
      {"rfc1929 reply", kProxySocks5UserPassword,
       [](ScriptedConnection& c) { c.Read(4); c.Write(B({5, 2})); c.Read(10); c.HoldUntilStopped(); }},
      {"socks5 connect reply", kProxySocks5,
       [](ScriptedConnection& c) { c.Read(3); c.Write(B({5, 0})); c.Read(10); c.Write(B({5, 0, 0, 1, 1, 2})); c.HoldUntilStopped(); }},
  };
  for (const auto& c : cases) {
    const char* user = c.type == kProxySocks5UserPassword ? "alice" : nullptr;
    // The limit of 300 ms per step keeps the test short.
    ProxyRun run = RunProxy(c.type, "127.0.0.1", 22, c.script, user, "pw", 300);
    EXPECT_FALSE(run.ok) << c.what;
    // A timeout gives the same message as a malformed reply, so the text alone does not tell them
    // apart.
    EXPECT_EQ(run.error, kProxyUnrecognizable) << c.what;
  }
}

TEST(ProxyClient, OversizedFieldsAndBadAddressesAreRefusedBeforeSending) {
  // Sends nothing and waits for the client to leave, so anything the client did send would show up
  // in received.
  auto never = [](ScriptedConnection& c) { c.WaitForPeerClose(); };
  // SOCKS 5 stores each of these lengths in one byte, so 256 is the first length that no longer
  // fits.
  std::string longHost(256, 'h');
  std::string longUser(256, 'u');
  ProxyRun host = RunProxy(kProxySocks5, longHost.c_str(), 22, never);
  EXPECT_EQ(host.error, kProxyHostTooLong);
  EXPECT_EQ(host.received, "");
  ProxyRun user = RunProxy(kProxySocks5UserPassword, "gw", 22, never, longUser.c_str(), "pw");
  EXPECT_EQ(user.error, kProxyCredentialsTooLong);
  EXPECT_EQ(user.received, "");
  ProxyRun password = RunProxy(kProxySocks5UserPassword, "gw", 22, never, "alice", longUser.c_str());
  EXPECT_EQ(password.error, kProxyCredentialsTooLong);
  // 255 bytes still fit.
  std::string host255(255, 'h');
  ProxyRun fits = RunProxy(kProxySocks5, host255.c_str(), 22, [](ScriptedConnection& c) {
    c.Read(3);
    c.Write(B({5, 0}));
    c.Read(5 + 255 + 2);
    c.Write(B({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  });
  EXPECT_TRUE(fits.ok) << fits.error;

  // A proxy port above 65535 does not wrap onto the port below it.
  ProxyRun wrapped = RunProxy(kProxySocks5, "gw", 22, never, nullptr, nullptr, 10000, 65536);
  EXPECT_EQ(wrapped.error, kProxyInvalidAddress);
  // Cut to 16 bits, the port would be the server's own and the connection would succeed. A count
  // of zero shows that it was not cut.
  EXPECT_EQ(wrapped.connections, 0);
  // Nor does a gateway port.
  ProxyRun gatewayPort = RunProxy(kProxySocks4, "127.0.0.1", 65536 + 22, never);
  // 65536 + 22 would become port 22 if only the low 16 bits were kept.
  EXPECT_EQ(gatewayPort.error, kProxyInvalidDestination);
  EXPECT_EQ(gatewayPort.received, "");

  for (int32_t type : {kProxySocks4, kProxySocks5}) {
    ProxyRun nullGateway = RunProxy(type, "0.0.0.0", 22, never);
    EXPECT_EQ(nullGateway.error, kProxyInvalidDestination) << type;
  }

  IKwProxySettings proxy;
  IKwByteString ip, error;
  auto s = SharedSocket::CreateTcp();
  proxy.Set("0.0.0.0", kProxyHttp, 3128, nullptr, nullptr, nullptr);
  EXPECT_FALSE(ConnectThroughProxy("gw", proxy, *s, 22, ip, error));
  EXPECT_STREQ(error.GetString(), kProxyInvalidAddress);
}

TEST(ProxyClient, StopDuringAProxyStepEndsItAtOnce) {
  ScriptedServer server([](ScriptedConnection& c) {
    // Takes the 3-byte greeting and never answers, which leaves the client waiting for the method
    // reply.
    c.Read(3);
    c.HoldUntilStopped();
  });
  IKwProxySettings proxy;
  proxy.Set("127.0.0.1", kProxySocks5, server.port(), nullptr, nullptr, nullptr);
  auto s = SharedSocket::CreateTcp();
  // The task uses proxy and the socket by reference, so both are declared before run. The future's
  // destructor waits for the task, also when an assertion leaves the test early.
  auto run = std::async(std::launch::async, [&] {
    IKwByteString ip, error;
    return ConnectThroughProxy("gw", proxy, *s, 22, ip, error);
  });
  ASSERT_TRUE(server.WaitForConnections(1));
  // An accepted connection does not yet mean the client has reached its wait, so it gets a moment
  // to send the greeting before the socket is shut down.
  std::this_thread::sleep_for(50ms);
  s->Shutdown();
  ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(run.get());
}
