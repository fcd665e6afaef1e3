/*
 * Runs a private Xvfb as a child process. Start passes it a pipe through -displayfd, lets the
 * server choose a display number and waits up to 20 seconds for it. On success the object holds
 * the pid and display name; if no number arrives, Stop ends and reaps the child.
 */
#include "ui_support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qvn::uitest {

bool XvfbServer::Start(std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (error) *error = "pipe failed";
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    if (error) *error = "fork failed";
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    // Quiet: Xvfb logs font and keyboard notes on every start.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, the child's exit ends the pipe: read returns 0, and a failed
  // exec shows at once instead of after 20 seconds.
  close(fds[1]);
  pid_ = child;
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  size_t end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    if (error) *error = "Xvfb did not report a display (is the xvfb package installed?)";
    Stop();
    return false;
  }
  // A report of "99" and a line break becomes ":99".
  display_ = ":" + number.substr(0, end);
  return true;
}

// Allows about 5 seconds after SIGTERM (100 polls, 50 ms apart) before SIGKILL. Setting pid_ to -1
// makes a repeated call do nothing.
void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace qvn::uitest
