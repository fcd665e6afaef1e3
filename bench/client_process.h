#pragma once
// The tunnel client under measurement: started with its standard output on a
// pipe, ready when it prints a line "Ready!" (qvn-session does; OpenSSH's
// client is given LocalCommand=echo Ready!, which it runs once its listeners
// are up). Its output is drained for as long as it runs so that it never
// blocks on a full pipe; the last lines are kept for error reports.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvn::bench {

class ClientProcess {
 public:
  ClientProcess() = default;
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // Starts argv; its standard error goes to errorLog (appended) when given.
  bool Start(const std::vector<std::string>& argv, const std::string& errorLog, std::string* error);
  // Waits for "Ready!"; false when the client ended or the time ran out.
  bool WaitReady(int timeoutSeconds, std::string* error);

  pid_t pid() const { return pid_; }
  bool Exited();
  // CPU time of the whole process (every thread, also ended ones) so far.
  double CpuSeconds() const;
  // A "Vm..." field of /proc/PID/status in KiB (VmRSS, VmHWM); 0 if unknown.
  uint64_t StatusKb(const char* field) const;
  // SIGTERM to its process group (repeated every half second), then SIGKILL
  // after timeoutSeconds; the exit status or 128+signal.
  int Stop(int timeoutSeconds);
  std::string LastLines();

 private:
  void Drain();

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::thread drain_;
  std::atomic<bool> stopDrain_{false};
  std::mutex mutex_;
  std::deque<std::string> last_;
  std::string partial_;
};

}  // namespace qvn::bench
