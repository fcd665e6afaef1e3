/*
 * The client end of the tunnel tests: it connects to a local port, can ask a SOCKS5 proxy for a
 * destination, sends repeatable bytes and compares what is echoed. EchoTransfer makes one round
 * trip, ManyEchoes runs many of them in parallel, and EndlessEcho keeps data flowing until it is
 * finished or destroyed. Sending and receiving run on separate threads, because an echo larger
 * than the buffers on the way would stall a client that sends everything before it reads.
 */
#include "peers/tunnel_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "peers/tunnel_targets.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"

namespace qvn::test {

std::shared_ptr<SharedSocket> ConnectLocal(int port, int receiveBuffer) {
  auto s = SharedSocket::CreateTcp();
  if (!s) return nullptr;
  // Set before connecting, since TCP settles its window scale in the handshake.
  if (receiveBuffer > 0) setsockopt(s->fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (ConnectSocket(*s, a, Deadline::AfterMs(10000)) != IoStatus::kOk) return nullptr;
  return s;
}

bool SendBytes(SharedSocket& s, const std::string& bytes) {
  return SendAll(s, bytes.data(), bytes.size(), Deadline::AfterMs(20000)).ok();
}

std::string ReadBytes(SharedSocket& s, size_t n, int timeoutMs) {
  std::string out(n, '\0');
  IoResult r = ReceiveExactly(s, out.data(), n, Deadline::AfterMs(timeoutMs));
  // Cut to what arrived, so a time-out or an early end shows as a short string.
  out.resize(r.bytes);
  return out;
}

bool ReadsEnd(SharedSocket& s, int timeoutMs) {
  char c;
  // One deadline for the whole wait: data that keeps arriving is thrown away and does not extend
  // it.
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  for (;;) {
    IoResult r = ReceiveSome(s, &c, 1, deadline);
    if (r.status == IoStatus::kClosed) return true;
    // A reset connection counts as an end as well.
    if (r.status == IoStatus::kError) return errno == ECONNRESET || WSAGetLastError() == 10054;
    if (!r.ok()) return false;
  }
}

std::string PatternBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods.
    // Unsigned wrap-around makes a seed give the same bytes on each run.
    s[i] = char(x >> 16);
  }
  return s;
}

int Socks5Connect(SharedSocket& s, int port) {
  // Version 5, one method offered: no authentication. The length is given because the literal
  // holds a zero byte.
  if (!SendBytes(s, std::string("\x05\x01\x00", 3))) return -1;
  if (ReadBytes(s, 2) != std::string("\x05\x00", 2)) return -1;
  std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
  // The port goes high byte first: 8080 (0x1F90) is sent as 1F 90.
  request.push_back(char(port >> 8));
  request.push_back(char(port & 0xFF));
  if (!SendBytes(s, request)) return -1;
  std::string reply = ReadBytes(s, 10);
  // The reply code, 0 when the proxy granted the connection; -1 when the reply was cut short. Ten
  // bytes is a reply with an IPv4 address.
  return reply.size() == 10 ? uint8_t(reply[1]) : -1;
}

bool EchoTransfer(SharedSocket& s, size_t size, uint32_t seed, std::string* why) {
  const std::string sent = PatternBytes(size, seed);
  std::thread writer([&] {
    // Shutting down only the sending side afterwards tells the far end that the input is over,
    // while the rest of the echo can still come back.
    SendBytes(s, sent);
    ::shutdown(s.fd(), SHUT_WR);
  });
  std::string back = ReadBytes(s, size, 60000);
  bool ended = ReadsEnd(s, 20000);
  writer.join();
  if (Sha256Hex(back) != Sha256Hex(sent)) {
    *why = "echo of " + std::to_string(size) + " bytes came back as " + std::to_string(back.size()) + " bytes, " +
           Sha256Hex(back);
    return false;
  }
  if (!ended) *why = "no end after the echo";
  return ended;
}

// Each client has its own size and seed, so streams that get mixed up do not match: with size
// 1000, client 2 sends 2994 bytes.
void ManyEchoes(int count, size_t size, const std::function<std::shared_ptr<SharedSocket>(int)>& connect) {
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  std::mutex mutex;
  std::vector<std::string> failures;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back([&, i] {
      std::string why;
      auto s = connect(i);
      if (!s) {
        why = "no connection";
      } else if (EchoTransfer(*s, size + size_t(i) * 997, uint32_t(i), &why)) {
        ++good;
        return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      failures.push_back(std::to_string(i) + ": " + why);
    });
  }
  // After the joins no thread touches failures, so it is read without the mutex.
  for (auto& t : clients) t.join();
  EXPECT_EQ(good.load(), count) << testing::PrintToString(failures);
}

EndlessEcho::EndlessEcho(std::shared_ptr<SharedSocket> socket)
    : socket_(std::move(socket)), block_(PatternBytes(1 << 20, 77)) {
  writer_ = std::thread([this] {
    // The flag is looked at between blocks only, so Finish takes effect once the current block is
    // sent.
    while (!finishing_.load() && SendAll(*socket_, block_.data(), block_.size(), Deadline::AfterMs(120000)).ok()) {
    }
    if (finishing_.load()) ::shutdown(socket_->fd(), SHUT_WR);
    // Each thread adds one as it leaves; 2 means that both are done.
    ++ended_;
  });
  reader_ = std::thread([this] {
    char buffer[65536];
    uint64_t at = 0;
    for (;;) {
      IoResult r = ReceiveSome(*socket_, buffer, sizeof(buffer), Deadline::AfterMs(120000));
      if (!r.ok() || r.bytes == 0) break;
      for (size_t i = 0; i < r.bytes; ++i) {
        // Reads need not line up with blocks, so the place in the whole stream is taken modulo the
        // block size: byte 1048576 is compared with block_[0] again.
        if (buffer[i] != block_[(at + i) % block_.size()]) intact_.store(false);
      }
      at += r.bytes;
      echoed_.store(at);
    }
    ++ended_;
  });
}

EndlessEcho::~EndlessEcho() {
  // Wakes threads blocked in a send or receive; the joins could otherwise wait for their
  // 120-second deadlines.
  socket_->Shutdown();
  writer_.join();
  reader_.join();
}

bool EndlessEcho::WaitForEchoed(uint64_t n, int timeoutMs) const {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  while (echoed_.load() < n) {
    // Compared once more, as the last bytes may have been counted after the loop's test.
    if (deadline.Expired() || ended_.load() == 2) return echoed_.load() >= n;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool EndlessEcho::Finish(int timeoutMs) {
  finishing_.store(true);
  return WaitForEnd(timeoutMs);
}

bool EndlessEcho::WaitForEnd(int timeoutMs) {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  while (ended_.load() < 2) {
    // The threads go on after a time-out; the destructor still ends them.
    if (deadline.Expired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qvn::test
