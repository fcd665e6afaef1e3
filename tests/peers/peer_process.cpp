/*
 * Runs helper programs as child processes, with their output in a log file that the waiting
 * functions poll. A positive pid_ means a child that has not been reaped yet; IsRunning() and
 * Stop() both reap it and then set pid_ to -1, so a later call cannot signal a reused process id.
 */
#include "peers/peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace qvn::test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the child's pid, or -1 when fork fails. A program that cannot be executed still yields a
// pid, and its child exits with 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: own process group, so a stop reaches what the peer forks too.
  ::setpgid(0, 0);
  int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, 0);
  int out = outputPath.empty() ? ::open("/dev/null", O_WRONLY)
                               : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  // Drops descriptors inherited from the test, since a copy of a socket left in the child would
  // keep the connection open after the test closes its own.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  ::signal(SIGPIPE, SIG_DFL);
  ::execv(args[0], args.data());
  ::_exit(127);
}

}  // namespace

bool IsRoot() { return ::geteuid() == 0; }

bool PeerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath) {
  Stop();
  logPath_ = logPath;
  pid_ = Spawn(argv, logPath);
  return pid_ > 0;
}

bool PeerProcess::IsRunning() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  pid_ = -1;
  return false;
}

// Sends SIGTERM, polls for up to five seconds, then sends SIGKILL and blocks until the child is
// reaped. The pid is signalled besides the group because the child may not have reached setpgid
// yet.
void PeerProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != 0) {
      ::kill(-pid_, SIGKILL);  // leftovers of the group
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string PeerProcess::Log() const { return ReadWholeFile(logPath_); }

bool PeerProcess::WaitForLog(const std::string& text, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Log().find(text) != std::string::npos) return true;
    // Reads the log once more, as the text may have been written between the first read and the
    // exit or timeout.
    if (!IsRunning() || Clock::now() >= end) return Log().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Probes with real connections, so the server sees one that closes at once when this succeeds.
bool WaitUntilListening(int port, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int RunCommand(const std::vector<std::string>& argv, const std::string& outputPath) {
  pid_t pid = Spawn(argv, outputPath);
  if (pid <= 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1, like a failed fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qvn::test
