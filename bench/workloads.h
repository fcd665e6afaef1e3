#pragma once
// The traffic of each benchmark case, run against a tunnel's local port (or
// the sink itself, to show what the harness alone can carry). Every byte is
// checked on arrival; a case reports failure at the first wrong, missing or
// late byte.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_socket.h"

namespace qvn::bench {

struct Target {
  int port = 0;       // where the load generator connects
  int socksDest = 0;  // non-zero: port is a SOCKS 5 server, CONNECT to 127.0.0.1:socksDest
};

struct Outcome {
  bool ok = true;
  std::string error;
  double seconds = 0;
  uint64_t bytes = 0;        // payload bytes carried, both directions
  uint64_t connections = 0;  // connections that completed
};

// A connection through the target, ready for the first request byte.
Fd OpenThrough(const Target& target, std::string* error);

// `streams` connections at once, `bytes` split evenly between them; with
// kMixed the even-numbered streams upload and the odd ones download.
enum class Direction { kUp, kDown, kMixed };
Outcome RunStreams(const Target& target, Direction direction, int streams, uint64_t bytes);
// `count` connections one after another: connect, `size` bytes each way, close.
Outcome RunSequential(const Target& target, int count, uint64_t size);
// `count` connections one after another: connect, `size` bytes, shut down
// the sending side, wait for the destination's 8-byte answer to the end of
// the stream, close.
Outcome RunHalfClosed(const Target& target, int count, uint64_t size);
// `count` connections started together, each as in RunSequential.
Outcome RunBurst(const Target& target, int count, uint64_t size);
// Opens `count` connections, each confirmed end to end, and keeps them open
// in *held.
Outcome OpenHeld(const Target& target, int count, std::vector<Fd>* held);

}  // namespace qvn::bench
