// qvn-bench-sink PORTFILE: the far end of every benchmark connection. Listens
// on a free 127.0.0.1 port (written to PORTFILE once it listens), serves each
// connection on its own thread by the rules of bench_protocol.h and checks
// every byte it receives. SIGTERM or SIGINT ends it with one summary line on
// standard output; the exit status is 1 when any connection was wrong.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/bench_protocol.h"
#include "bench/bench_socket.h"
#include "bench/pattern_stream.h"

namespace qvn::bench {
namespace {

std::atomic<uint64_t> gConnections{0};
std::atomic<uint64_t> gBytesIn{0};
std::atomic<uint64_t> gBytesOut{0};
std::atomic<uint64_t> gBad{0};
std::atomic<uint64_t> gEmpty{0};

constexpr size_t kStreamBuffer = 256 * 1024;
constexpr size_t kSmallBuffer = 16 * 1024;

void Upload(int fd, const Request& req) {
  std::vector<uint8_t> buf(req.length < kStreamBuffer ? kSmallBuffer : kStreamBuffer);
  PatternStream expect(req.seed);
  uint64_t left = req.length;
  while (left > 0 && expect.ok()) {
    ssize_t k = ::recv(fd, buf.data(), left < buf.size() ? left : buf.size(), 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    gBytesIn += static_cast<uint64_t>(k);
    expect.Check(buf.data(), static_cast<size_t>(k));
    left -= static_cast<uint64_t>(k);
  }
  UploadResult res;
  res.received = req.length - left;
  res.mismatch = expect.mismatch();
  if (left != 0 || !expect.ok()) ++gBad;
  uint8_t out[UploadResult::kSize];
  res.Encode(out);
  SendAll(fd, out, sizeof(out));
}

void Download(int fd, const Request& req) {
  std::vector<uint8_t> buf(req.length < kStreamBuffer ? kSmallBuffer : kStreamBuffer);
  PatternStream gen(req.seed);
  uint64_t left = req.length;
  while (left > 0) {
    size_t n = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    gen.Fill(buf.data(), n);
    if (!SendAll(fd, buf.data(), n)) {
      ++gBad;
      return;
    }
    gBytesOut += n;
    left -= n;
  }
  ::shutdown(fd, SHUT_WR);
  uint8_t b;
  while (::recv(fd, &b, 1, 0) > 0) {
  }
}

void Echo(int fd, const Request& req) {
  std::vector<uint8_t> buf(kSmallBuffer);
  PatternStream expect(req.seed);
  uint64_t left = req.length;
  while (left > 0) {
    ssize_t k = ::recv(fd, buf.data(), left < buf.size() ? left : buf.size(), 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    gBytesIn += static_cast<uint64_t>(k);
    if (!expect.Check(buf.data(), static_cast<size_t>(k))) break;  // the client sees a short echo
    if (!SendAll(fd, buf.data(), static_cast<size_t>(k))) break;
    gBytesOut += static_cast<uint64_t>(k);
    left -= static_cast<uint64_t>(k);
  }
  if (left != 0) ++gBad;
}

void HalfClose(int fd, const Request& req) {
  std::vector<uint8_t> buf(kSmallBuffer);
  PatternStream expect(req.seed);
  uint64_t got = 0;
  for (;;) {
    ssize_t k = ::recv(fd, buf.data(), buf.size(), 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    gBytesIn += static_cast<uint64_t>(k);
    expect.Check(buf.data(), static_cast<size_t>(k));
    got += static_cast<uint64_t>(k);
  }
  // Only the end of the stream releases the answer; a short, long or wrong
  // request is answered with what arrived intact, which the client checks.
  const bool intact = got == req.length && expect.ok();
  if (!intact) ++gBad;
  uint8_t answer[kHalfCloseAnswerSize];
  PutLe64(answer, intact ? got : 0);
  if (SendAll(fd, answer, sizeof(answer))) gBytesOut += sizeof(answer);
}

void Hold(int fd) {
  if (!SendAll(fd, &kHoldReady, 1)) {
    ++gBad;
    return;
  }
  uint8_t b[64];
  while (::recv(fd, b, sizeof(b), 0) > 0) {
  }
}

void Serve(int fd) {
  Fd conn(fd);
  // No time-out on the first read: a held connection is idle on purpose.
  uint8_t head[Request::kSize];
  size_t got = 0;
  while (got < sizeof(head)) {
    ssize_t k = ::recv(fd, head + got, sizeof(head) - got, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += static_cast<size_t>(k);
  }
  if (got == 0) {
    ++gEmpty;  // opened and closed without a word
    return;
  }
  Request req;
  if (got < sizeof(head) || !req.Decode(head)) {
    ++gBad;
    return;
  }
  switch (req.mode) {
    case Mode::kUpload: Upload(fd, req); break;
    case Mode::kDownload: Download(fd, req); break;
    case Mode::kEcho: Echo(fd, req); break;
    case Mode::kHold: Hold(fd); break;
    case Mode::kHalfClose: HalfClose(fd, req); break;
  }
}

int Run(const char* portFile) {
  RaiseDescriptorLimit();
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // every thread inherits the mask

  int port = 0;
  std::string error;
  Fd listener = ListenLoopback(&port, &error);
  if (!listener.valid()) {
    std::fprintf(stderr, "qvn-bench-sink: %s\n", error.c_str());
    return 2;
  }
  std::thread([fd = listener.get()] {
    for (;;) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
          if (errno == EMFILE || errno == ENFILE) {
            std::fprintf(stderr, "qvn-bench-sink: out of descriptors\n");
            ++gBad;
            ::usleep(10000);
          }
          continue;
        }
        return;
      }
      ++gConnections;
      TuneConnected(c);
      // Held connections wait for their client as long as it likes.
      timeval none{0, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof(none));
      std::thread(Serve, c).detach();
    }
  }).detach();
  {
    std::ofstream out(std::string(portFile) + ".tmp");
    out << port << "\n";
  }
  std::rename((std::string(portFile) + ".tmp").c_str(), portFile);

  int sig = 0;
  sigwait(&stop, &sig);
  std::printf("sink: connections=%llu bytes_in=%llu bytes_out=%llu unused=%llu bad=%llu\n",
              static_cast<unsigned long long>(gConnections.load()),
              static_cast<unsigned long long>(gBytesIn.load()),
              static_cast<unsigned long long>(gBytesOut.load()),
              static_cast<unsigned long long>(gEmpty.load()),
              static_cast<unsigned long long>(gBad.load()));
  std::fflush(stdout);
  ::_exit(gBad.load() == 0 ? 0 : 1);
}

}  // namespace
}  // namespace qvn::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvn-bench-sink PORTFILE\n");
    return 2;
  }
  return qvn::bench::Run(argv[1]);
}
