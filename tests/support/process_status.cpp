/*
 * Reads facts about processes from /proc and raises the descriptor limit. ReadProcessStatus parses
 * one status file and counts the fd entries; ThreadCount takes its figure from there and
 * WaitForThreadCount polls it. ProcessDescendants scans the numeric /proc entries into a
 * parent-to-child map, then walks that map from the given pid.
 */
#include "support/process_status.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace qvn::test {

std::optional<ProcessStatus> ReadProcessStatus(pid_t pid) {
  const std::string base = pid ? "/proc/" + std::to_string(pid) : std::string("/proc/self");
  std::ifstream in(base + "/status");
  if (!in) return std::nullopt;
  ProcessStatus st;
  bool sawThreads = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) st.rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) st.peakRssKb = std::atol(line.c_str() + 6);
    if (line.rfind("Threads:", 0) == 0) {
      st.threads = std::atoi(line.c_str() + 8);
      sawThreads = true;
    }
  }
  if (!sawThreads) return std::nullopt;  // a zombie has no threads line worth trusting
  // For the calling process the count includes two descriptors of this function: the status
  // stream, still open, and the directory itself.
  if (DIR* d = ::opendir((base + "/fd").c_str())) {
    while (dirent* e = ::readdir(d)) st.descriptors += e->d_name[0] != '.';
    ::closedir(d);
  }
  return st;
}

std::vector<pid_t> ProcessDescendants(pid_t pid) {
  // Parent of every process, from /proc/N/stat (the field after the name,
  // which may itself hold blanks and parentheses).
  std::multimap<pid_t, pid_t> children;
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d)) {
      char* end = nullptr;
      long n = std::strtol(e->d_name, &end, 10);
      if (n <= 0 || *end) continue;
      std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
      std::string stat;
      std::getline(in, stat);
      size_t close = stat.rfind(')');
      // In "42 (a) b) S 7" the last ')' ends the name; four characters on, past ") S ", the parent
      // 7 begins.
      if (close == std::string::npos || close + 4 > stat.size()) continue;
      pid_t parent = pid_t(std::atol(stat.c_str() + close + 4));
      children.emplace(parent, pid_t(n));
    }
    ::closedir(d);
  }
  std::vector<pid_t> out;
  // Serves as a stack of processes whose children are still to be looked up; pid starts it but is
  // not itself put in the result.
  std::vector<pid_t> todo = {pid};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    auto [from, to] = children.equal_range(p);
    for (auto it = from; it != to; ++it) {
      out.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return out;
}

long RaiseDescriptorLimit(long wanted) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return -1;
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < rlim_t(wanted)) {
    // With a hard limit of 4096, wanting 2000 sets 2000 and wanting 9000 sets 4096. The limit is
    // read again afterwards, so a refused change returns the old value.
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY || lim.rlim_max > rlim_t(wanted) ? rlim_t(wanted) : lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
    ::getrlimit(RLIMIT_NOFILE, &lim);
  }
  return lim.rlim_cur == RLIM_INFINITY ? wanted : long(lim.rlim_cur);
}

int ThreadCount() {
  auto st = ReadProcessStatus();
  return st ? st->threads : -1;
}

bool WaitForThreadCount(int count, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (ThreadCount() > count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qvn::test
