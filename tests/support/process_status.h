#pragma once
// What /proc tells about a process, for tests that check a program gives
// back its memory, threads and descriptors, or that signal what a peer
// forked: resident memory, thread and descriptor counts, descendants.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace qvn::test {

struct ProcessStatus {
  long rssKb = 0;       // VmRSS
  long peakRssKb = 0;   // VmHWM
  int threads = 0;      // Threads
  int descriptors = 0;  // entries of /proc/PID/fd
};

// 0 for this process; empty when the process is gone.
std::optional<ProcessStatus> ReadProcessStatus(pid_t pid = 0);

// Threads of this process now; -1 when /proc cannot tell.
int ThreadCount();
// True once this process runs no more than `count` threads.
bool WaitForThreadCount(int count, int timeoutMs = 20000);

// Every process whose parent chain leads to pid (in no particular order).
std::vector<pid_t> ProcessDescendants(pid_t pid);

// Raises this process's soft descriptor limit to at least `wanted` (up to
// the hard limit); the limit now in force, which children inherit.
long RaiseDescriptorLimit(long wanted);

}  // namespace qvn::test
