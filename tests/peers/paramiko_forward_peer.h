#pragma once
// A paramiko SSH gateway for forwarding tests
// (tests/peers/paramiko_forward_server.py) on a free 127.0.0.1 port: one
// user by password, "direct-tcpip" and the preset channel type forwarded to
// 127.0.0.1, the preset-ports request answered with the given entries, and
// windows and maximum packets outside OpenSSH's bounds.
//
//   ParamikoForwardOptions opt;
//   opt.maxPacket = 9;
//   ParamikoForwardPeer gateway(opt);
//   ASSERT_TRUE(gateway.Start(&error)) << error;
//   ... log in as opt.user / opt.password on gateway.port() ...
//   EXPECT_TRUE(gateway.WaitForLog("OPEN direct-tcpip 127.0.0.1 8080"));

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

struct ParamikoPresetEntry {
  uint32_t localPort;
  uint32_t destinationPort;
  std::string host;
};

struct ParamikoForwardOptions {
  std::string user = "qvn";
  std::string password = "tunnel-pass";  // empty: the user gets in without any method
  uint64_t window = 1u << 21;
  uint64_t maxPacket = 1u << 15;
  std::vector<ParamikoPresetEntry> presets;
  std::vector<int> refusePorts;
  // Destination port -> bytes from the client after which the gateway ends
  // such channels with a bare CHANNEL_CLOSE (logged "CUT port").
  std::map<int, uint64_t> cutAfter;
};

class ParamikoForwardPeer {
 public:
  explicit ParamikoForwardPeer(ParamikoForwardOptions options = {}) : options_(std::move(options)) {}
  ~ParamikoForwardPeer() { process_.Stop(); }
  ParamikoForwardPeer(const ParamikoForwardPeer&) = delete;
  ParamikoForwardPeer& operator=(const ParamikoForwardPeer&) = delete;

  bool Start(std::string* error = nullptr);
  int port() const { return port_; }
  const ParamikoForwardOptions& options() const { return options_; }
  std::string HostPublicKey() const;  // the ".pub" line of its host key
  std::string Log() const { return process_.Log(); }
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) { return process_.WaitForLog(text, timeoutMs); }

 private:
  ParamikoForwardOptions options_;
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace qvn::test
