#pragma once
// What every peer program serving on one 127.0.0.1 port has: a folder of
// its own for config and log, the process, and the port it listens on.
// The peer classes derive from it and add their Start.

#include <string>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

class PortPeer {
 public:
  PortPeer(const PortPeer&) = delete;
  PortPeer& operator=(const PortPeer&) = delete;

  int port() const { return port_; }
  void Stop() { process_.Stop(); }
  std::string Log() const { return process_.Log(); }
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) { return process_.WaitForLog(text, timeoutMs); }

 protected:
  PortPeer() = default;
  ~PortPeer() = default;

  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace qvn::test
