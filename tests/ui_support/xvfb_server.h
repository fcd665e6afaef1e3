#pragma once
// One Xvfb X server started by the test harness: it chooses its own display
// number and writes it back (-displayfd), so parallel runs never race for a
// number. The server is stopped by its process id when the object goes.

#include <sys/types.h>

#include <string>

namespace qvn::uitest {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts Xvfb with a 1280x1024 24-bit screen; false (error set) when it did
  // not report a display within 20 s.
  bool Start(std::string* error);
  // SIGTERM, up to 5 s for the exit, then SIGKILL; reaps the process.
  void Stop();
  // ":N" once started.
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qvn::uitest
