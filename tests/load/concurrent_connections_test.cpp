// Load through one session of qvn-session against OpenSSH's sshd: hundreds
// of connections open at the same moment, static and SOCKS, each carrying
// its own data both ways and checked by SHA-256; afterwards the program
// must be back to the threads, descriptors and memory it had before.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "peers/echo_server.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/tool_process.h"
#include "peers/tunnel_clients.h"
#include "peers/tunnel_targets.h"
#include "support/free_port.h"
#include "support/process_status.h"

using namespace qvn;
using namespace qvn::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its quarantine keeps freed memory on purpose
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kConnections = 500;

// qvn-session logged into its own sshd by key, with a static mapping to the
// echo server and a dynamic one.
struct LoadRig {
  EchoServer echo;
  SshdPeer sshd{SshdOptions::WithLegacyAlgorithms()};
  TempDir home;
  ToolProcess tool;
  int staticPort = 0, dynamicPort = 0;

  bool Start(std::string* why) {
    const std::string key = MakeHomeKey(home, "load_rsa");
    if (key.empty()) {
      *why = "ssh-keygen failed";
      return false;
    }
    std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << key;
    if (!sshd.Start(why)) return false;
    staticPort = FreeTcpPort();
    dynamicPort = FreeTcpPort();
    WriteProfile(home, "load", CurrentUserName(), sshd.port(),
                 {{0, staticPort, "127.0.0.1:" + std::to_string(echo.port())}, {1, dynamicPort, ""}}, "publickey");
    if (!tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "load"}) || !tool.WaitForLine("Ready!")) {
      *why = "qvn-session did not get ready:\n" + tool.Stdout() + tool.Stderr() + sshd.Log();
      return false;
    }
    return true;
  }

  std::shared_ptr<SharedSocket> Connect(int i, int receiveBuffer = 0) {
    auto s = ConnectLocal(i % 2 ? staticPort : dynamicPort, receiveBuffer);
    if (s && i % 2 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  }

  ProcessStatus Status() { return ReadProcessStatus(tool.pid()).value_or(ProcessStatus{}); }

  // True once the program runs at most `threads` threads and holds at most
  // `descriptors` descriptors.
  bool WaitUntilBackTo(const ProcessStatus& start, int timeoutMs = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      ProcessStatus now = Status();
      if (now.threads <= start.threads && now.descriptors <= start.descriptors) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

// A slow reader: sends everything first and only then reads the echo, so
// the session has to hold what the client does not take yet.
bool SlowEcho(SharedSocket& s, size_t size, uint32_t seed, std::string* why) {
  const std::string sent = PatternBytes(size, seed);
  std::thread writer([&] {
    SendBytes(s, sent);
    ::shutdown(s.fd(), SHUT_WR);
  });
  writer.join();
  std::string back = ReadBytes(s, size, 60000);
  if (Sha256Hex(back) != Sha256Hex(sent)) {
    *why = "slow echo of " + std::to_string(size) + " bytes came back as " + std::to_string(back.size()) + " bytes";
    return false;
  }
  if (!ReadsEnd(s, 20000)) *why = "no end after the slow echo";
  return why->empty();
}

// One byte there and back: the connection is open end to end.
bool RoundTrip(SharedSocket& s) { return SendBytes(s, "?") && ReadBytes(s, 1) == "?"; }

struct RoundFigures {
  int connected = 0;
  int good = 0;
  std::vector<std::string> failures;
  ProcessStatus open;  // the program with every connection open
};

// kConnections clients: each connects and makes a round trip, all wait
// until every one is open (the program is measured then), then all send at
// once; every other pair reads slowly, with a small receive buffer.
RoundFigures RunRound(LoadRig& rig, uint32_t round) {
  RoundFigures f;
  std::vector<std::shared_ptr<SharedSocket>> sockets(kConnections);
  std::atomic<int> connected{0}, good{0};
  std::barrier allOpen(kConnections + 1), measured(kConnections + 1);
  std::vector<std::thread> clients;
  std::mutex mutex;
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&, i] {
      const bool slow = i % 4 >= 2;
      sockets[i] = rig.Connect(i, slow ? 4096 : 0);
      if (sockets[i] && RoundTrip(*sockets[i])) ++connected;
      allOpen.arrive_and_wait();
      measured.arrive_and_wait();
      std::string why;
      const size_t size = 32768 + size_t(i) * 997;
      const uint32_t seed = round * 100000 + uint32_t(i);
      if (!sockets[i]) {
        why = "no connection";
      } else if (slow ? SlowEcho(*sockets[i], size, seed, &why) : EchoTransfer(*sockets[i], size, seed, &why)) {
        ++good;
        sockets[i].reset();
        return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      f.failures.push_back(std::to_string(i) + ": " + why);
    });
  }
  allOpen.arrive_and_wait();
  f.open = rig.Status();
  measured.arrive_and_wait();
  for (auto& t : clients) t.join();
  f.connected = connected.load();
  f.good = good.load();
  return f;
}

}  // namespace

// 500 connections opened before any of them sends a byte (half static, half
// SOCKS 5), then all transfer at once, from 32 KB to half a megabyte each,
// both ways, half of them read slowly. While they are open the program
// serves each on a thread of its own; when they are closed it is back to
// its threads and descriptors, its memory is back near where it was, and a
// second round leaves nothing more behind.
TEST(Load, FiveHundredConcurrentConnectionsThroughOneSession) {
  // Each tunnelled connection costs the program about four descriptors and
  // this process (client, echo server) as many; sshd and qvn-session
  // inherit the limit.
  const long limit = RaiseDescriptorLimit(8192);
  if (limit < 4 * kConnections + 200) GTEST_SKIP() << "the descriptor limit is " << limit;
  LoadRig rig;
  std::string why;
  ASSERT_TRUE(rig.Start(&why)) << why;

  // Threads and descriptors of the program before any connection; its
  // memory after a first small round, so what is made once (allocator
  // arenas, thread caches) belongs to the starting point.
  ProcessStatus start = rig.Status();
  ASSERT_GT(start.threads, 0);
  ManyEchoes(20, 65536, [&](int i) { return rig.Connect(i); });
  ASSERT_TRUE(rig.WaitUntilBackTo(start));
  start.rssKb = rig.Status().rssKb;

  // Two rounds: the first shows that the program gives back what the
  // connections held, the second that a round leaves nothing behind.
  ProcessStatus before = start;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    RoundFigures f = RunRound(rig, uint32_t(round));
    EXPECT_EQ(f.connected, kConnections);
    EXPECT_EQ(f.good, kConnections) << testing::PrintToString(f.failures);
    EXPECT_GE(f.open.threads, start.threads + kConnections) << "every open connection has a thread of its own";
    EXPECT_TRUE(rig.WaitUntilBackTo(start)) << "threads " << rig.Status().threads << " (" << start.threads
                                            << " before), descriptors " << rig.Status().descriptors << " ("
                                            << start.descriptors << " before)";
    const ProcessStatus after = rig.Status();
    const std::string r = "round" + std::to_string(round) + "_";
    RecordProperty(r + "threads_open", f.open.threads);
    RecordProperty(r + "descriptors_open", f.open.descriptors);
    RecordProperty(r + "rss_open_kb", int(f.open.rssKb));
    RecordProperty(r + "rss_peak_kb", int(after.peakRssKb));
    RecordProperty(r + "rss_after_kb", int(after.rssKb));
    if (!kAddressSanitizer) {
      // The allocator may keep some freed memory for reuse in each of its
      // arenas (glibc: up to 8 per core, here a few hundred KB each); what
      // the connections held (the slow readers' queues) must be back.
      const long arenas = std::min<long>(8 * long(std::thread::hardware_concurrency()), kConnections);
      EXPECT_LE(after.rssKb, start.rssKb + 16 * 1024 + arenas * 320)
          << "RSS " << after.rssKb << " KB after, " << start.rssKb << " KB at the start, peak "
          << after.peakRssKb << " KB";
      // 4 MB over 500 connections: less than 8 KB each.
      if (round == 2) {
        EXPECT_LE(after.rssKb, before.rssKb + 4 * 1024)
            << "a round of 500 connections left " << after.rssKb - before.rssKb << " KB behind";
      }
    }
    before = after;
  }
  RecordProperty("threads_start", start.threads);
  RecordProperty("descriptors_start", start.descriptors);
  RecordProperty("rss_start_kb", int(start.rssKb));

  // Still serving after the load; a signal then stops it cleanly.
  ManyEchoes(4, 100000, [&](int i) { return rig.Connect(i); });
  rig.tool.Signal(SIGTERM);
  EXPECT_EQ(rig.tool.WaitForExit(20000), 0) << rig.tool.Stdout();
}
