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

#include "peers/peer_process.h"
#include "peers/sshd_peer.h"
#include "support/temp_dir.h"

namespace qvn::test {

struct TinyproxyOptions {
  std::string basicAuthUser;  // empty: no BasicAuth
  std::string basicAuthPassword;
  std::vector<std::string> extraLines;
};

class TinyproxyPeer {
 public:
  explicit TinyproxyPeer(TinyproxyOptions options = {}) : options_(std::move(options)) {}
  bool Start(std::string* error = nullptr);
  void Stop() { process_.Stop(); }
  int port() const { return port_; }
  std::string Log() const { return process_.Log(); }
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) {
    return process_.WaitForLog(text, timeoutMs);
  }

 private:
  TinyproxyOptions options_;
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

struct DanteOptions {
  bool requireUserName = false;  // socksmethod: username
};

class DantePeer {
 public:
  explicit DantePeer(DanteOptions options = {}) : options_(options) {}
  bool Start(std::string* error = nullptr);
  void Stop() { process_.Stop(); }
  int port() const { return port_; }
  std::string Log() const { return process_.Log(); }
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) {
    return process_.WaitForLog(text, timeoutMs);
  }

 private:
  DanteOptions options_;
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

class SshSocksPeer {
 public:
  // Logs into the sshd as `user` with the private key file.
  bool Start(const SshdPeer& sshd, const std::string& identityFile,
             const std::string& user = "root", std::string* error = nullptr);
  void Stop() { process_.Stop(); }
  int port() const { return port_; }
  std::string Log() const { return process_.Log(); }

 private:
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace qvn::test
