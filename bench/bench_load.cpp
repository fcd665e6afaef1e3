// qvn-bench-load: runs one benchmark case through one tunnel client and
// prints one result line.
//
//   qvn-bench-load --case up|down|mixed|seq|halfclose|burst|hold --port P [--socks DEST]
//                  [--bytes N] [--streams N] [--count N] [--size N]
//                  [--hold-seconds S] [--client-log FILE] [--timeout S] [-- CLIENT ARGV...]
//
// With a client command it starts the client, waits for its "Ready!" line,
// runs the case against P (P is the client's listener; with --socks it is a
// SOCKS 5 listener and every connection asks for 127.0.0.1:DEST), then stops
// the client. Without one it runs the case straight against P (the sink),
// which shows what the harness alone can carry.
//
// The line: "result case=... ok=1 value=... unit=... seconds=... bytes=...
// connections=... cpu_s=... rss_kb=... rss_peak_kb=... rss_ready_kb=...".
// cpu_s is the client's CPU time (all its threads) while the case ran, from
// its ready line to the last checked byte; rss_peak_kb is its VmHWM then;
// rss_kb its VmRSS at the end of the case (for hold: with every connection
// still open). --hold-seconds keeps the held connections open that long
// (default 1) and checks that none of them ended meanwhile, for long idle
// connections. Exit status 0 when every byte arrived intact, 1 otherwise.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_socket.h"
#include "bench/client_process.h"
#include "bench/workloads.h"

namespace qvn::bench {
namespace {

struct Options {
  std::string caseName;
  Target target;
  uint64_t bytes = 64ull << 20;
  int streams = 1;
  int count = 100;
  uint64_t size = 1024;
  int holdSeconds = 1;
  std::string clientLog;
  int timeout = 900;
  std::vector<std::string> client;
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr,
               "qvn-bench-load: %s\n"
               "usage: qvn-bench-load --case up|down|mixed|seq|halfclose|burst|hold --port P [--socks DEST]\n"
               "       [--bytes N[K|M|G]] [--streams N] [--count N] [--size N] [--hold-seconds S]\n"
               "       [--client-log FILE] [--timeout S] [-- CLIENT ARGV...]\n"
               "       qvn-bench-load --free-port\n",
               why.c_str());
  std::exit(2);
}

uint64_t ParseSize(const std::string& text) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) Usage("not a number: " + text);
  std::string unit(end);
  if (unit == "K") v <<= 10;
  else if (unit == "M") v <<= 20;
  else if (unit == "G") v <<= 30;
  else if (!unit.empty()) Usage("unknown unit: " + text);
  return v;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o.client.push_back(argv[i]);
      break;
    }
    if (a == "--free-port") {
      std::printf("%d\n", FreeLoopbackPort());
      std::exit(0);
    }
    if (i + 1 >= argc) Usage("missing value after " + a);
    std::string v = argv[++i];
    if (a == "--case") o.caseName = v;
    else if (a == "--port") o.target.port = static_cast<int>(ParseSize(v));
    else if (a == "--socks") o.target.socksDest = static_cast<int>(ParseSize(v));
    else if (a == "--bytes") o.bytes = ParseSize(v);
    else if (a == "--streams") o.streams = static_cast<int>(ParseSize(v));
    else if (a == "--count") o.count = static_cast<int>(ParseSize(v));
    else if (a == "--size") o.size = ParseSize(v);
    else if (a == "--hold-seconds") o.holdSeconds = static_cast<int>(ParseSize(v));
    else if (a == "--client-log") o.clientLog = v;
    else if (a == "--timeout") o.timeout = static_cast<int>(ParseSize(v));
    else Usage("unknown option " + a);
  }
  if (o.caseName.empty() || o.target.port <= 0) Usage("--case and --port are required");
  if (o.streams < 1 || o.count < 1) Usage("--streams and --count must be at least 1");
  return o;
}

void PrintFailure(const Options& o, const std::string& error) {
  std::string e = error;
  for (char& c : e) {
    if (c == '"' || c == '\n') c = '\'';
  }
  std::printf("result case=%s ok=0 error=\"%s\"\n", o.caseName.c_str(), e.c_str());
  std::fflush(stdout);
}

int Run(const Options& o) {
  RaiseDescriptorLimit();
  ClientProcess client;
  std::string error;
  uint64_t rssReady = 0;
  double cpu0 = 0;
  if (!o.client.empty()) {
    if (!client.Start(o.client, o.clientLog, &error) || !client.WaitReady(60, &error)) {
      PrintFailure(o, error);
      return 1;
    }
    rssReady = client.StatusKb("VmRSS");
    cpu0 = client.CpuSeconds();
  }
  // A stalled tunnel must fail the run, never hang it.
  std::thread([&o, &client] {
    std::this_thread::sleep_for(std::chrono::seconds(o.timeout));
    PrintFailure(o, "time-out after " + std::to_string(o.timeout) + " s");
    if (client.pid() > 0) ::kill(-client.pid(), SIGKILL);
    ::_exit(3);
  }).detach();

  Outcome out;
  std::vector<Fd> held;
  double value = 0;
  const char* unit = "";
  if (o.caseName == "up" || o.caseName == "down" || o.caseName == "mixed") {
    Direction d = o.caseName == "up" ? Direction::kUp : o.caseName == "down" ? Direction::kDown : Direction::kMixed;
    out = RunStreams(o.target, d, o.streams, o.bytes);
    value = static_cast<double>(out.bytes) / (1 << 20) / out.seconds;
    unit = "MiB/s";
  } else if (o.caseName == "seq" || o.caseName == "halfclose" || o.caseName == "burst") {
    out = o.caseName == "seq"         ? RunSequential(o.target, o.count, o.size)
          : o.caseName == "halfclose" ? RunHalfClosed(o.target, o.count, o.size)
                                      : RunBurst(o.target, o.count, o.size);
    value = static_cast<double>(out.connections) / out.seconds;
    unit = "conn/s";
  } else if (o.caseName == "hold") {
    out = OpenHeld(o.target, o.count, &held);
    // Let the client finish whatever each open set in motion before reading
    // its memory.
    std::this_thread::sleep_for(std::chrono::seconds(o.holdSeconds));
    // An idle connection must still be open: nothing to read, no end.
    for (size_t i = 0; i < held.size() && out.ok; ++i) {
      pollfd p{held[i].get(), POLLIN, 0};
      if (::poll(&p, 1, 0) != 0) {
        out.ok = false;
        out.error = "held connection " + std::to_string(i + 1) + " ended or spoke while idle";
      }
    }
    unit = "MiB";
  } else {
    Usage("unknown case " + o.caseName);
  }

  double cpu = 0;
  uint64_t rss = 0;
  uint64_t rssPeak = 0;
  int exitStatus = 0;
  if (!o.client.empty()) {
    cpu = client.CpuSeconds() - cpu0;
    rss = client.StatusKb("VmRSS");
    rssPeak = client.StatusKb("VmHWM");
    if (client.Exited() && out.ok) {
      out.ok = false;
      out.error = "the client ended during the case; it said: " + client.LastLines();
    }
  }
  if (o.caseName == "hold") value = static_cast<double>(rss) / 1024;
  held.clear();
  if (!o.client.empty()) exitStatus = client.Stop(15);
  if (!out.ok) {
    PrintFailure(o, out.error);
    return 1;
  }
  std::printf(
      "result case=%s ok=1 value=%.3f unit=%s seconds=%.4f bytes=%llu connections=%llu cpu_s=%.4f "
      "rss_kb=%llu rss_peak_kb=%llu rss_ready_kb=%llu client_exit=%d\n",
      o.caseName.c_str(), value, unit, out.seconds, static_cast<unsigned long long>(out.bytes),
      static_cast<unsigned long long>(out.connections), cpu, static_cast<unsigned long long>(rss),
      static_cast<unsigned long long>(rssPeak), static_cast<unsigned long long>(rssReady), exitStatus);
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace qvn::bench

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  return qvn::bench::Run(qvn::bench::Parse(argc, argv));
}
