#pragma once
// Proxy servers for one test, each on a free 127.0.0.1 port with its own
// config and log in a temporary folder:
//
//   - TinyproxyPeer: HTTP CONNECT (tinyproxy -d), optionally with BasicAuth;
//   - DantePeer: SOCKS 4 and 5 (danted), optionally requiring the user name
//     method (RFC 1929) checked against the system's accounts (root only;
//     use the test account of test_account.h);
//   - SshSocksPeer: `ssh -N -D` logged into an SshdPeer, a SOCKS 4, 4a and 5
//     server whose connections leave through that sshd.
//
// Start() returns false with the reason in *error and the log in Log().

#include <string>
#include <vector>

#include "peers/port_peer.h"
#include "peers/sshd_peer.h"

namespace qvn::test {

struct TinyproxyOptions {
  std::string basicAuthUser;  // empty: no BasicAuth
  std::string basicAuthPassword;
  std::vector<std::string> extraLines;
};

class TinyproxyPeer : public PortPeer {
 public:
  explicit TinyproxyPeer(TinyproxyOptions options = {}) : options_(std::move(options)) {}
  bool Start(std::string* error = nullptr);

 private:
  TinyproxyOptions options_;
};

struct DanteOptions {
  bool requireUserName = false;  // socksmethod: username
};

class DantePeer : public PortPeer {
 public:
  explicit DantePeer(DanteOptions options = {}) : options_(options) {}
  bool Start(std::string* error = nullptr);

 private:
  DanteOptions options_;
};

class SshSocksPeer : public PortPeer {
 public:
  // Logs into the sshd as `user` with the private key file.
  bool Start(const SshdPeer& sshd, const std::string& identityFile,
             const std::string& user = "root", std::string* error = nullptr);
};

}  // namespace qvn::test
