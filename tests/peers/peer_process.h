#pragma once
// A peer program (sshd, tinyproxy, danted, ssh) started for one test: its
// stdout and stderr go to a log file that tests read for assertions. The
// process is stopped (SIGTERM, then SIGKILL) when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvn::test {

bool IsRoot();

class PeerProcess {
 public:
  PeerProcess() = default;
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // argv[0] is the program path; the log file is created or truncated.
  bool Start(const std::vector<std::string>& argv, const std::string& logPath);
  bool IsRunning();
  // SIGTERM, up to 5 s for the exit, then SIGKILL; reaps the process.
  void Stop();
  std::string Log() const;
  // True once the log holds the text; false when the process ended first or
  // the time-out passed.
  bool WaitForLog(const std::string& text, int timeoutMs);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string logPath_;
};

// True once something accepts TCP connections on 127.0.0.1:port.
bool WaitUntilListening(int port, int timeoutMs);

// Runs a command to completion (no shell), output to outputPath when given;
// its exit status, or -1 when it could not run.
int RunCommand(const std::vector<std::string>& argv, const std::string& outputPath = "");

}  // namespace qvn::test
