// The forwarding engine with its real key exchange against sshd, while sshd
// re-keys every few kilobytes: several local clients push data through a
// static mapping at once (relay threads sending while the session thread
// runs the exchanges) and every echoed byte must come back.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "forward_rig.h"
#include "peers/echo_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "platform/socket_io.h"
#include "platform/sync_event.h"
#include "ssh/session/client_version.h"
#include "ssh/transport/identification_exchange.h"
#include "ssh/session/session_callback.h"
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"
#include "ssh/forward/ssh2_port_forward.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/userauth/ssh2_userauth.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// The real engine; the known-hosts check is not under test here, and the
// login is a plain password request.
class ReKeyedEngine : public IKwSSH_v2_PortForward {
 public:
  std::string user, password;
  // Atomic because the test thread reads it while the session thread may still be running
  // exchanges.
  std::atomic<int> kexRuns{0};

 protected:
  // Any host key will do; only an exchange that left none fails the handshake.
  bool HandshakeHostKeyCheck() override { return hostKey != nullptr; }
  bool HandshakeAuthentication() override {
    if (RequestUserAuthService(*this) != 1) return false;
    IKwByteString payload;
    SshWriter w(payload);
    w.PutByte(50);
    w.PutString(user);
    w.PutString("ssh-connection");
    w.PutString("password");
    // False marks a login with the current password, so just one password string follows; true
    // would announce a password change with a second one.
    w.PutBool(false);
    w.PutString(password);
    IKwSsh2PacketBuffer packet;
    uint8_t* p = packet.Allocate(payload.length);
    std::memcpy(p, payload.Bytes(), size_t(payload.length));
    const uint8_t* reply;
    int32_t n;
    // A refusal (51) is waited for as well as success (52), so a wrong password returns false at
    // once and does not sit out the wait.
    return SendAndWait(&packet, {51, 52}, &reply, &n) && reply[0] == 52;
  }
  bool RunKeyExchange(const uint8_t* payload, int32_t length) override {
    // With no keys active yet this is the session's first exchange, which is left out so that
    // kexRuns holds re-keys alone.
    if (Flags() & kSsh2KeysActive) ++kexRuns;
    return IKwSSH_v2_PortForward::RunKeyExchange(payload, length);
  }
};

struct Events {
  Event started;
  std::mutex mutex;
  std::vector<std::string> errors;
  // The text is copied into errors under the lock, because the engine may report from a thread
  // other than the one that reads the list.
  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    auto* self = static_cast<Events*>(user);
    if (code == kEventSessionStarted) self->started.Set();
    if (code == kEventError) {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->errors.emplace_back(reinterpret_cast<const char*>(data));
    }
    return 0;
  }
};

}  // namespace

TEST(KexSession, ForwardedConnectionsSurviveServerReKeys) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the login needs the test account (root)";
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["RekeyLimit"] = "32K";
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EchoServer echo;

  IKwSessionSettings settings;
  ReadSshAlgorithmPrefs(settings, nullptr);
  Events events;
  IKwConnectionParams& params = settings.connectionParams;
  params.clientId = kClientId;
  params.callback = Events::Callback;
  params.callbackUserData = &events;
  params.host.AssignCString("127.0.0.1");
  params.ipText.AssignCString("127.0.0.1");
  params.port = sshd.port();
  IKwPortMappingList local, remote;
  local.defaultBindAddress = INADDR_LOOPBACK;
  // Local port 0 asks for a free port. The clients read the one really bound from
  // local.first->localPort once the session has started.
  ASSERT_TRUE(local.AddMapping("127.0.0.1", 0, echo.port(), false));

  auto socket = ConnectLocal(sshd.port());
  ASSERT_TRUE(socket);
  ASSERT_TRUE(ExchangeIdentification(params, settings, *socket));

  auto engine = std::make_shared<ReKeyedEngine>();
  engine->user = account->name;
  engine->password = account->password;
  Event ended;
  std::thread session([&] {
    engine->Run(&settings.ssh2Prefs, &local, socket, &params, &remote);
    ended.Set();
  });
  bool started = events.started.Wait(30000);
  if (started) {
    ASSERT_GT(local.first->localPort, 0);
    constexpr int kClients = 4;
    constexpr size_t kBytes = 512 * 1024;
    std::atomic<int> good{0};
    // Each client writes its own element only and the vector is not resized, so no lock is needed;
    // it is read after the joins.
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&, i] {
        auto s = ConnectLocal(local.first->localPort);
        if (!s) {
          failures[i] = "no connection";
          return;
        }
        // A different seed for each client makes bytes delivered to the wrong connection show up
        // as a mismatch.
        std::string data = PatternBytes(kBytes, uint32_t(i + 1));
        // Sending needs its own thread: if all 512 KiB were written before the first read, the
        // echo could fill the buffers on the way back and stall both directions.
        std::thread writer([&] { SendBytes(*s, data); });
        std::string back = ReadBytes(*s, kBytes, 60000);
        writer.join();
        if (back == data)
          ++good;
        else
          failures[i] = "got " + std::to_string(back.size()) + " bytes back";
      });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(good, kClients);
    for (int i = 0; i < kClients; ++i) EXPECT_TRUE(failures[i].empty()) << "client " << i << ": " << failures[i];
    // Each direction carries 4 x 512 KiB = 2 MiB, which is 64 times the 32K limit, so 10 leaves a
    // wide margin.
    EXPECT_GE(engine->kexRuns, 10);
    EXPECT_FALSE(engine->IsClosed());
  }
  engine->Disconnect(nullptr, kEventLogText);
  EXPECT_TRUE(ended.Wait(30000));
  session.join();
  ASSERT_TRUE(started) << sshd.Log();
  std::lock_guard<std::mutex> lock(events.mutex);
  // The message is built only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(events.errors.empty()) << events.errors.front();
}
