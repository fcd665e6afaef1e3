/*
 * Starts a program with fork and execv and watches it by polling. Its output goes to two files in
 * a temporary folder, which are read afresh at each look, while input_ is either the write end of
 * a pipe or the master of a pseudo-terminal. WaitForExit reaps the process once and keeps the
 * result in status_; Signal, the output waits and the destructor all go by that.
 */
#include "peers/tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qvn::test {

ToolProcess::~ToolProcess() {
  CloseInput();
  // A program that has not ended by now is killed at once, then reaped so that no zombie stays
  // behind.
  if (pid_ > 0 && WaitForExit(0) < 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(10000);
  }
  if (terminal_ >= 0) ::close(terminal_);
}

bool ToolProcess::Start(const std::vector<std::string>& argv) { return Launch(argv, ""); }

bool ToolProcess::StartOnTerminal(const std::vector<std::string>& argv) {
  // Non-blocking below, so that TerminalOutput can read until nothing is waiting and return.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const char* name = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  if (!name) {
    ::close(master);
    return false;
  }
  const std::string slave = name;
  // While we hold this side open, the master does not report a hang-up when the program ends.
  // O_NOCTTY keeps it from becoming the test's own controlling terminal.
  terminal_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Stored before the check, so that the destructor closes the master even when the launch fails.
  input_ = master;
  return terminal_ >= 0 && Launch(argv, slave);
}

bool ToolProcess::Launch(const std::vector<std::string>& argv, const std::string& terminal) {
  int in[2] = {-1, -1};
  if (terminal.empty() && ::pipe(in) != 0) return false;
  const std::string out = dir_.file("stdout"), err = dir_.file("stderr");
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    int input = terminal.empty() ? in[0] : ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(input, 0);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // The child must drop its copy of the write end too, or it would never see end of file after
    // CloseInput.
    if (terminal.empty()) {
      ::close(in[0]);
      ::close(in[1]);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (terminal.empty()) {
    ::close(in[0]);
    input_ = in[1];
  }
  // True means that the fork worked; a path that cannot be run shows up later as exit status 127.
  return true;
}

bool ToolProcess::TerminalEchoes() const {
  termios t{};
  return terminal_ >= 0 && ::tcgetattr(terminal_, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

bool ToolProcess::WaitForTerminalEcho(bool echoes, int timeoutMs) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (TerminalEchoes() != echoes) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string ToolProcess::TerminalOutput() {
  if (terminal_ < 0 || input_ < 0) return shown_;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(input_, buffer, sizeof(buffer));
    // Also the normal way out: with nothing waiting, the non-blocking read fails with EAGAIN.
    if (n <= 0) break;
    shown_.append(buffer, size_t(n));
  }
  return shown_;
}

bool ToolProcess::WriteInput(const std::string& bytes) {
  // A partial write counts as failure, though the program may get the part that was written.
  return input_ >= 0 && ::write(input_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

void ToolProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ToolProcess::Signal(int signal) {
  // Once the process is reaped its pid can be given to another one, so nothing is sent after that.
  if (pid_ > 0 && status_ < 0) ::kill(pid_, signal);
}

int ToolProcess::WaitForExit(int timeoutMs) {
  // waitpid reports an exit only once, so later calls answer from status_; before a start this
  // gives -1.
  if (status_ >= 0 || pid_ <= 0) return status_;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Killed by SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // Checked after waitpid, so a time-out of 0 still polls once.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> ToolProcess::Lines() const {
  std::vector<std::string> lines;
  std::string all = Stdout();
  size_t start = 0;
  // A tail without its newline is left out, since it may be half written: "ab\ncd" gives only
  // "ab".
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

bool ToolProcess::WaitForLine(const std::string& line, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (const auto& l : Lines()) {
      if (l == line) return true;
    }
    if (WaitForExit(0) >= 0) {
      // The line may have been written between the read above and the exit, so the output is read
      // once more.
      for (const auto& l : Lines()) {
        if (l == line) return true;
      }
      return false;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool ToolProcess::WaitForStderr(const std::string& text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Stderr().find(text) != std::string::npos) return true;
    // One last look here too, for text written just before the exit.
    if (WaitForExit(0) >= 0) return Stderr().find(text) != std::string::npos;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string QvnSessionPath() { return std::string(QVN_BINARY_DIR) + "/tools/qvn-session"; }

}  // namespace qvn::test
