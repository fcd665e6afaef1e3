/*
 * Generates the benchmark traffic, checks it and sums it up in an Outcome. Each job opens its own
 * connection with OpenThrough and sends a Request whose seed lets both ends produce the same
 * PatternStream, so no payload has to be kept for comparison. RunAtOnce and RunOneByOne run such
 * jobs in parallel or in turn and count those that succeed; the public Run functions choose a job
 * and a runner and work out the payload bytes from that count. Parallel jobs share only the seed
 * counter, the success counter and the FirstError object.
 */
#include "bench/workloads.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>

#include "bench/bench_protocol.h"
#include "bench/pattern_stream.h"

namespace qvn::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Upload and Download work through one buffer of this size, so the memory of a stream does not
// grow with its length.
constexpr size_t kStreamBuffer = 256 * 1024;

std::atomic<uint64_t> gSeed{0x5157'4E42'0000'0001ull};

// Returns the value before the addition, in one atomic step, so parallel jobs never draw the same
// one. The step is odd, so a seed comes back only after all 2^64 values have been used.
uint64_t NextSeed() { return gSeed.fetch_add(0x9E3779B97F4A7C15ull); }

// Sends the header alone. Upload follows it with the payload in pieces, while SendShortRequest
// builds header and payload together.
bool SendRequest(int fd, Mode mode, uint64_t length, uint64_t seed) {
  Request req;
  req.mode = mode;
  req.length = length;
  req.seed = seed;
  uint8_t head[Request::kSize];
  req.Encode(head);
  return SendAll(fd, head, sizeof(head));
}

bool Upload(const Target& t, uint64_t length, std::string* error) {
  Fd fd = OpenThrough(t, error);
  if (!fd.valid()) return false;
  uint64_t seed = NextSeed();
  if (!SendRequest(fd.get(), Mode::kUpload, length, seed)) {
    *error = "upload: request not sent";
    return false;
  }
  std::vector<uint8_t> buf(kStreamBuffer);
  PatternStream gen(seed);
  for (uint64_t left = length; left > 0;) {
    // The last piece may be short: 600 000 bytes go out as 262 144, 262 144 and 75 712.
    size_t n = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    gen.Fill(buf.data(), n);
    if (!SendAll(fd.get(), buf.data(), n)) {
      *error = "upload: send failed after " + std::to_string(length - left) + " bytes";
      return false;
    }
    left -= n;
  }
  uint8_t out[UploadResult::kSize];
  // Waiting for the result makes the measured time cover delivery to the sink. A finished send
  // only means that the local socket took the bytes.
  if (!RecvAll(fd.get(), out, sizeof(out))) {
    *error = "upload: no result from the sink";
    return false;
  }
  UploadResult res;
  res.Decode(out);
  // Both tests are needed: the count alone would miss an altered byte, and the mismatch alone
  // would miss a stream that was cut short.
  if (res.received != length || res.mismatch != PatternStream::kNoMismatch) {
    *error = "upload: sink got " + std::to_string(res.received) + " of " + std::to_string(length) +
             " bytes" +
             (res.mismatch != PatternStream::kNoMismatch
                  ? ", first wrong byte at " + std::to_string(res.mismatch)
                  : std::string());
    return false;
  }
  return true;
}

bool Download(const Target& t, uint64_t length, std::string* error) {
  Fd fd = OpenThrough(t, error);
  if (!fd.valid()) return false;
  uint64_t seed = NextSeed();
  if (!SendRequest(fd.get(), Mode::kDownload, length, seed)) {
    *error = "download: request not sent";
    return false;
  }
  std::vector<uint8_t> buf(kStreamBuffer);
  PatternStream expect(seed);
  uint64_t left = length;
  while (left > 0) {
    // Never asks for more than is left, so a surplus byte stays in the socket for the test after
    // the loop.
    ssize_t k = ::recv(fd.get(), buf.data(), left < buf.size() ? left : buf.size(), 0);
    if (k < 0 && errno == EINTR) continue;
    // An early end of stream and a receive error both stop here with left above zero, and are
    // reported below as a short count.
    if (k <= 0) break;
    // The checker keeps its position between calls, so it does not matter where recv splits the
    // stream.
    if (!expect.Check(buf.data(), static_cast<size_t>(k))) {
      *error = "download: wrong byte at " + std::to_string(expect.mismatch());
      return false;
    }
    left -= static_cast<uint64_t>(k);
  }
  if (left != 0) {
    *error = "download: got " + std::to_string(length - left) + " of " + std::to_string(length) + " bytes";
    return false;
  }
  // The sink closes after the last byte: nothing may follow, and the end of
  // the stream must come through.
  uint8_t extra;
  // Blocks until the other side closes or sends something. Only 0, the orderly end of the stream,
  // counts as success.
  ssize_t k = ::recv(fd.get(), &extra, 1, 0);
  if (k != 0) {
    *error = k > 0 ? "download: bytes past the end" : "download: no end of stream after the last byte";
    return false;
  }
  return true;
}

// The request and its `size` pattern bytes, in one send.
bool SendShortRequest(int fd, Mode mode, uint64_t size, uint64_t seed) {
  std::vector<uint8_t> out(Request::kSize + size);
  Request req;
  req.mode = mode;
  req.length = size;
  req.seed = seed;
  req.Encode(out.data());
  // The pattern starts at position 0 right behind the header, so a receiver must begin its check
  // with the first byte after the header.
  PatternStream(seed).Fill(out.data() + Request::kSize, size);
  return SendAll(fd, out.data(), out.size());
}

bool EchoOnce(const Target& t, uint64_t size, std::string* error) {
  Fd fd = OpenThrough(t, error);
  if (!fd.valid()) return false;
  uint64_t seed = NextSeed();
  if (!SendShortRequest(fd.get(), Mode::kEcho, size, seed)) {
    *error = "echo: send failed";
    return false;
  }
  // Receives exactly the payload size; the request header is not part of the echo.
  std::vector<uint8_t> back(size);
  if (!RecvAll(fd.get(), back.data(), back.size())) {
    *error = "echo: short answer";
    return false;
  }
  // A fresh stream from the same seed begins again at position 0 and so repeats the bytes that
  // were sent.
  PatternStream expect(seed);
  if (!expect.Check(back.data(), back.size())) {
    *error = "echo: wrong byte at " + std::to_string(expect.mismatch());
    return false;
  }
  return true;
}

bool HalfCloseOnce(const Target& t, uint64_t size, std::string* error) {
  Fd fd = OpenThrough(t, error);
  if (!fd.valid()) return false;
  if (!SendShortRequest(fd.get(), Mode::kHalfClose, size, NextSeed())) {
    *error = "half-close: send failed";
    return false;
  }
  ::shutdown(fd.get(), SHUT_WR);
  // Only the sending side was shut down, so this connection can still receive. A tunnel that turns
  // the half-close into a full close fails at this read.
  uint8_t answer[kHalfCloseAnswerSize];
  if (!RecvAll(fd.get(), answer, sizeof(answer))) {
    *error = "half-close: no answer after the end of the request";
    return false;
  }
  // The answer is a 64-bit little-endian number that must equal the payload size.
  if (GetLe64(answer) != size) {
    *error = "half-close: the sink got the request wrong";
    return false;
  }
  // Closed as soon as the answer is in, as a request/response client does.
  return true;
}

// Collects the first error of several threads.
class FirstError {
 public:
  void Set(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty string stands for "no error yet", and RunAtOnce derives ok from it. A failing job
    // must therefore supply a text, or its failure goes unnoticed.
    if (error_.empty()) error_ = e;
  }
  std::string Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::string error_;
};

// Runs job(i, &error) for every i below count, each on a thread of its
// own, all released at once: the time from the release to the last end,
// the jobs that succeeded as connections, and the first error.
template <typename Job>
Outcome RunAtOnce(int count, Job job) {
  Outcome o;
  FirstError firstError;
  std::atomic<uint64_t> done{0};
  // One place more than there are jobs: the extra one is this thread. With 8 jobs the latch needs
  // 9 arrivals, so no job starts before every thread exists and the time to create them is not
  // measured.
  std::latch start(count + 1);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The index is captured by value because the loop changes it. The other captures are
    // references to locals, which stay alive because all threads are joined before the return.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      std::string e;
      if (job(i, &e)) {
        ++done;
      } else {
        firstError.Set(e);
      }
    });
  }
  start.arrive_and_wait();
  auto t0 = Clock::now();
  // Joining comes before the counter and the error are read, so both are final.
  for (auto& t : threads) t.join();
  o.seconds = Since(t0);
  o.connections = done;
  o.error = firstError.Get();
  o.ok = o.error.empty();
  return o;
}

// Runs job(&error) count times, one after another, until one fails: the
// time of the whole run, the jobs that succeeded as connections, and the
// failing job's error.
template <typename Job>
Outcome RunOneByOne(int count, Job job) {
  Outcome o;
  auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::string e;
    if (!job(&e)) {
      o.ok = false;
      // The number in the message counts from 1: if the fifth job fails, it says "connection 5"
      // and connections stays at 4.
      o.error = "connection " + std::to_string(i + 1) + ": " + e;
      break;
    }
    ++o.connections;
  }
  // Includes the time spent on a failed attempt.
  o.seconds = Since(t0);
  return o;
}

}  // namespace

Fd OpenThrough(const Target& target, std::string* error) {
  Fd fd = ConnectLoopback(target.port, error);
  if (!fd.valid()) return fd;
  // A failed SOCKS handshake gives back an empty Fd, so callers need to test only valid().
  if (target.socksDest != 0 && !Socks5Connect(fd.get(), target.socksDest, error)) return Fd();
  return fd;
}

Outcome RunStreams(const Target& target, Direction direction, int streams, uint64_t bytes) {
  // The division drops the remainder: 100 bytes over 3 streams gives 33 each. The stream count
  // must not be zero.
  uint64_t each = bytes / static_cast<uint64_t>(streams);
  Outcome o = RunAtOnce(streams, [&](int i, std::string* e) {
    bool up = direction == Direction::kUp || (direction == Direction::kMixed && i % 2 == 0);
    return up ? Upload(target, each, e) : Download(target, each, e);
  });
  // Counts only streams that completed; what a failed one carried before its error is left out.
  o.bytes = each * o.connections;
  return o;
}

Outcome RunSequential(const Target& target, int count, uint64_t size) {
  Outcome o = RunOneByOne(count, [&](std::string* e) { return EchoOnce(target, size, e); });
  // The payload crosses twice, out and back: 100 connections of 1024 bytes make 204 800. Request
  // headers are not counted.
  o.bytes = 2 * size * o.connections;
  return o;
}

Outcome RunHalfClosed(const Target& target, int count, uint64_t size) {
  Outcome o = RunOneByOne(count, [&](std::string* e) { return HalfCloseOnce(target, size, e); });
  // The two directions differ here: the payload goes out and only the fixed-size answer comes
  // back.
  o.bytes = (size + kHalfCloseAnswerSize) * o.connections;
  return o;
}

Outcome RunBurst(const Target& target, int count, uint64_t size) {
  // Uses one thread per connection, so count is also the number of threads alive together.
  Outcome o = RunAtOnce(count, [&](int, std::string* e) { return EchoOnce(target, size, e); });
  o.bytes = 2 * size * o.connections;
  return o;
}

Outcome OpenHeld(const Target& target, int count, std::vector<Fd>* held) {
  Outcome o;
  auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::string e;
    Fd fd = OpenThrough(target, &e);
    uint8_t ready = 0;
    if (fd.valid() && !SendRequest(fd.get(), Mode::kHold, 0, NextSeed())) e = "request not sent";
    // A tunnel may accept a local connection before its far end is reached. Waiting for the sink's
    // byte proves the whole path before the connection is counted.
    if (fd.valid() && e.empty() && (!RecvAll(fd.get(), &ready, 1) || ready != kHoldReady)) {
      e = "not confirmed by the sink";
    }
    if (!e.empty()) {
      // Stops at the first failure, but connections opened earlier stay open in the caller's
      // vector.
      o.ok = false;
      o.error = "connection " + std::to_string(i + 1) + ": " + e;
      break;
    }
    // Moving hands ownership to the caller, which keeps the connection open after this function
    // returns.
    held->push_back(std::move(fd));
    ++o.connections;
  }
  o.seconds = Since(t0);
  return o;
}

}  // namespace qvn::bench
