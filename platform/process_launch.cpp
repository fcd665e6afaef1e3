#include "platform/process_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

// The file that execvp would run, resolved before fork so that the child
// only makes async-signal-safe calls.
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return std::string();
    start = colon + 1;
  }
}

void WriteErrno(int fd, int err) {
  ssize_t ignored = write(fd, &err, sizeof err);
  (void)ignored;
}

}  // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& args) {
  std::string file = ResolveProgram(program);
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return FailFromErrno();
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return FailFromErrno();
  }
  if (child == 0) {
    // The intermediate child forks the program and exits at once, so the
    // program is adopted by init and never becomes our zombie.
    close(report[0]);
    pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) WriteErrno(report[1], errno);
      _exit(0);
    }
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) {
      dup2(devnull, 0);
      if (devnull != 0) close(devnull);
    }
    execv(file.c_str(), argv.data());
    WriteErrno(report[1], errno);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on exec (success) or carries the errno of the failure.
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    SetLastError(WinErrorFromErrno(err));
    return false;
  }
  return true;
}

}  // namespace qvn
