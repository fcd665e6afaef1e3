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

#include "peers/port_peer.h"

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

class ParamikoForwardPeer : public PortPeer {
 public:
  explicit ParamikoForwardPeer(ParamikoForwardOptions options = {}) : options_(std::move(options)) {}
  ~ParamikoForwardPeer() { process_.Stop(); }

  bool Start(std::string* error = nullptr);
  const ParamikoForwardOptions& options() const { return options_; }
  std::string HostPublicKey() const;  // the ".pub" line of its host key

 private:
  ParamikoForwardOptions options_;
};

}  // namespace qvn::test
