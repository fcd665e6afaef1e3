/*
 * Runs a child in its own process group and follows its standard output through a pipe. Start
 * forks it, WaitReady reads on the caller's thread up to the ready line, then hands the pipe to
 * Drain on a thread of its own, so the two never read at once. Both keep the last 20 lines and the
 * unfinished one under mutex_ for LastLines. Exited and Stop reap the child and cache its status.
 */
#include "bench/client_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace qvn::bench {

ClientProcess::~ClientProcess() {
  if (pid_ > 0 && !reaped_) Stop(5);
  // Drain still polls out_, so it must end before the descriptor is closed; its short poll lets it
  // notice the flag soon.
  stopDrain_.store(true);
  if (drain_.joinable()) drain_.join();
  if (out_ >= 0) ::close(out_);
}

// True means only that the fork worked. A failed exec ends the child with 127, which WaitReady
// meets as the end of the output.
bool ClientProcess::Start(const std::vector<std::string>& argv, const std::string& errorLog,
                          std::string* error) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Built before the fork, since the child of a threaded process may not allocate safely before
  // exec. The pointers refer to the strings in argv.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int errFd = -1;
  if (!errorLog.empty()) errFd = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = ::fork();
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    // A group of its own, so that stopping it also stops whatever it started
    // (a wrapper such as perf or strace, OpenSSH's LocalCommand shell).
    ::setpgid(0, 0);
    ::dup2(pipeFds[1], 1);
    // The copy made by dup2 does not inherit close-on-exec, so it survives execv while errFd
    // itself is closed.
    if (errFd >= 0) ::dup2(errFd, 2);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);  // a prompt reads end of input: a cancel
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // also here: no signal may reach the group before it exists
  ::close(pipeFds[1]);
  if (errFd >= 0) ::close(errFd);
  // With the parent's write end closed, reads here reach end of file once no process holds the
  // other end.
  out_ = pipeFds[0];
  return true;
}

bool ClientProcess::WaitReady(int timeoutSeconds, std::string* error) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // This also keeps a negative time-out, which poll takes as no limit, from reaching it.
    if (left.count() <= 0) {
      *error = "client not ready within " + std::to_string(timeoutSeconds) + " s; it said: " + LastLines();
      return false;
    }
    pollfd p{out_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    // A time-out goes back to the deadline test, which sets *error.
    if (r <= 0) continue;
    ssize_t k = ::read(out_, buf, sizeof(buf));
    if (k <= 0) {
      *error = "client ended before it was ready; it said: " + LastLines();
      return false;
    }
    bool ready = false;
    {
      // The lock is confined to this block because LastLines, called on the error paths, takes the
      // same non-recursive mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      partial_.append(buf, static_cast<size_t>(k));
      size_t nl;
      // A line may arrive in pieces: "Rea" and then "dy!\nx" yield "Ready!" and leave "x" in
      // partial_.
      while ((nl = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, nl);
        partial_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "Ready!") ready = true;
        last_.push_back(line);
        if (last_.size() > 20) last_.pop_front();
      }
    }
    if (ready) {
      drain_ = std::thread(&ClientProcess::Drain, this);
      return true;
    }
  }
}

void ClientProcess::Drain() {
  char buf[4096];
  while (!stopDrain_.load()) {
    // Bounded waits: a left-over process of the client's may keep the pipe
    // open after the client itself ended.
    pollfd p{out_, POLLIN, 0};
    int r = ::poll(&p, 1, 100);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    ssize_t k = ::read(out_, buf, sizeof(buf));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    partial_.append(buf, static_cast<size_t>(k));
    size_t nl;
    while ((nl = partial_.find('\n')) != std::string::npos) {
      last_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
      if (last_.size() > 20) last_.pop_front();
    }
    // Bounds the memory taken by output that has no newline.
    if (partial_.size() > 65536) partial_.clear();
  }
}

std::string ClientProcess::LastLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& l : last_) out += l + " | ";
  out += partial_;
  return out;
}

bool ClientProcess::Exited() {
  // Once reaped, the pid may be given to another process, so it is not waited for again.
  if (reaped_) return true;
  int st = 0;
  if (::waitpid(pid_, &st, WNOHANG) == pid_) {
    reaped_ = true;
    // Exit code 3 gives 3; death by SIGTERM (15) gives 143.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  return reaped_;
}

double ClientProcess::CpuSeconds() const {
  clockid_t id;
  timespec ts{};
  // -1 tells an unreadable clock from a true zero. 2 s and 500000000 ns give 2.5.
  if (::clock_getcpuclockid(pid_, &id) != 0 || ::clock_gettime(id, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

uint64_t ClientProcess::StatusKb(const char* field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  std::string want = std::string(field) + ":";
  // Reads the first word of each line and skips the rest: for "VmRSS", the line "VmRSS: 5120 kB"
  // returns 5120.
  while (in >> key) {
    if (key == want) {
      uint64_t kb = 0;
      in >> kb;
      return kb;
    }
    std::getline(in, key);
  }
  return 0;
}

int ClientProcess::Stop(int timeoutSeconds) {
  if (Exited()) {
    ::kill(-pid_, SIGTERM);  // what it left behind
    return status_;
  }
  // The signal is repeated: OpenSSH 9.2's client checks for it before it
  // sleeps in poll(), and one that lands in between waits for the next
  // timer (minutes).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // Tick 0 signals at once, then every 100 sleeps of 5 ms. A time-out of 0 goes straight to
  // SIGKILL.
  for (int tick = 0; std::chrono::steady_clock::now() < deadline; ++tick) {
    if (tick % 100 == 0) ::kill(-pid_, SIGTERM);
    if (Exited()) return status_;
    ::usleep(5000);
  }
  ::kill(-pid_, SIGKILL);
  int st = 0;
  ::waitpid(pid_, &st, 0);
  reaped_ = true;
  // A forced stop is reported as 128 + 9 = 137 without consulting st.
  status_ = 128 + SIGKILL;
  return status_;
}

}  // namespace qvn::bench
