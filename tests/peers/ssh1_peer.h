#pragma once
// The SSH protocol 1.5 server of tests/peers/ssh1_server.py for one test, on
// a free 127.0.0.1 port: host and server keys of any size, the three SSH1
// ciphers, password and RSA-challenge logins, zlib, port forwarding both
// ways, and named faults (see the script). Its log says what it saw.
//
//   Ssh1ServerOptions opt;
//   opt.cipherMask = {6};
//   Ssh1ServerPeer server(opt);
//   ASSERT_TRUE(server.Start(&error)) << error;
//   ... connect to server.port(), log in as opt.user with opt.passwords[0]
//   (or an authorised key); PORT_OPENs are connected to their 127.0.0.1
//   destination ...
//
// Also the plink and ssh1 clients that prove the script itself, and the SSH1
// key files the tests log in with.

#include <string>
#include <vector>

#include "peers/port_peer.h"
#include "peers/tool_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

struct Ssh1ServerOptions {
  // An unencrypted SSH1 private key file; empty: a key of hostKeyBits made
  // at start.
  std::string hostKeyFile;
  int hostKeyBits = 1024;
  int serverKeyBits = 768;
  std::vector<int> cipherMask = {2, 3, 6};
  std::vector<int> authMask = {2, 3};
  std::string user = "qvn";
  std::vector<std::string> passwords = {"ssh1-password"};
  // ".pub" files (bits e n comment) of the keys that may log in.
  std::vector<std::string> authorizedKeys;
  bool noAuth = false;
  std::string challengeTop = "random";  // "zero", "nonzero"
  bool acceptCompression = true;
  bool acceptPortForward = true;
  std::string portOpenHost;  // empty: the host of the forward request
  int openDelayMs = 0;
  bool refuseOpen = false;
  int closeAfterPort = 0;  // with closeAfterBytes: the server cuts the channel
  long long closeAfterBytes = 0;
  bool interleave = false;
  int exitAfterShellMs = -1;
  std::vector<std::string> disconnectAfterShell;
  // fault.kind and fault.stage of the script; empty: none.
  std::string faultKind;
  std::string faultStage;
  int faultBytes = 0;
};

// The host key as the script announces it ("HOST_KEY bits e n").
struct Ssh1HostKey {
  std::string bits, e, n;  // decimal
  // "aa:bb:..." over the bytes of n then e, as plink and the engine show it.
  std::string Md5Fingerprint() const;
  // A "known_hosts" line for the host token.
  std::string KnownHostsLine(const std::string& hostToken) const;
};

class Ssh1ServerPeer : public PortPeer {
 public:
  explicit Ssh1ServerPeer(Ssh1ServerOptions options = {});
  ~Ssh1ServerPeer() { Stop(); }

  bool Start(std::string* error = nullptr);
  const Ssh1ServerOptions& options() const { return options_; }
  const Ssh1HostKey& hostKey() const { return hostKey_; }
  // Lines of the log that start with the prefix.
  std::vector<std::string> LogLines(const std::string& prefix) const;
  pid_t pid() const { return process_.pid(); }

 private:
  Ssh1ServerOptions options_;
  Ssh1HostKey hostKey_;
};

// An SSH1 key from `puttygen -t rsa1 -b 1024` (with a pass phrase when
// given) and its ".pub" beside it; the private key's path.
std::string MakeSsh1UserKey(const TempDir& dir, const std::string& name, const std::string& passphrase = "");
// The ".pub" of an SSH1 private key file (written beside it).
std::string WriteSsh1PublicKey(const std::string& keyPath, const std::string& passphrase = "");

// The script's listening line and a client's forward: an SSH1 client run
// against the script (plink -1 or OpenSSH's ssh1), with its standard input
// held open so that the session stays up until the test ends it.
struct Ssh1ClientRun {
  std::string cipher;      // "3des", "blowfish", "des"
  std::string password;    // empty: log in with keyFile
  std::string keyFile;
  bool compression = false;
  int localPort = 0;       // -L localPort:127.0.0.1:destinationPort
  int remotePort = 0;      // -R remotePort:127.0.0.1:destinationPort
  int destinationPort = 0;
};

// plink -1 with its own HOME: a saved session lists every SSH1 cipher above
// the warning line, so that batch mode takes blowfish and des too.
bool StartPlink(ToolProcess& plink, const TempDir& home, const Ssh1ServerPeer& server, const Ssh1ClientRun& run);
// OpenSSH's ssh1 with a configuration of its own, the legacy crypto
// provider, and the password through SSH_ASKPASS (no terminal).
bool StartOpenSshSsh1(ToolProcess& ssh1, const TempDir& home, const Ssh1ServerPeer& server,
                      const Ssh1ClientRun& run);

}  // namespace qvn::test
