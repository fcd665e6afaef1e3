#pragma once
// A paramiko SSH server (tests/peers/paramiko_server.py) for one test, on a
// free 127.0.0.1 port, for what OpenSSH's sshd no longer offers: the
// ciphers blowfish-cbc, cast128-cbc, arcfour and rijndael-cbc@lysator.liu.se,
// the RIPEMD-160 MACs, "zlib" compression, re-keys after a chosen number of
// bytes (before authentication too), group-exchange groups of any size, and
// named faults (see the script).
//
//   ParamikoOptions opt;
//   opt.ciphers = {"blowfish-cbc"};
//   opt.rekeyBytes = 65536;
//   ParamikoPeer server(opt);
//   ASSERT_TRUE(server.Start(&error)) << error;
//   ... connect to server.port(), log in as opt.user / opt.password; a
//   "direct-tcpip" channel echoes its data ...

#include <string>
#include <vector>

#include "peers/port_peer.h"

namespace qvn::test {

struct ParamikoOptions {
  // Host keys, made with ssh-keygen: "rsa" (2048 bits) and "dsa".
  std::vector<std::string> hostKeyTypes = {"rsa", "dsa"};
  // Empty lists: every algorithm of that group this client speaks.
  std::vector<std::string> kex, ciphers, macs, compression;
  std::string user = "qvn";
  std::string password = "kex-test-password";
  // Re-key after this many bytes in either direction; 0: paramiko's default.
  long long rekeyBytes = 0;
  // A fixed group-exchange group (p and g in hex); empty: /etc/ssh/moduli.
  std::string gexPrimeHex;
  std::string gexGeneratorHex = "2";
  // One of the script's faults, or empty.
  std::string fault;
};

class ParamikoPeer : public PortPeer {
 public:
  explicit ParamikoPeer(ParamikoOptions options = {});
  ~ParamikoPeer() { Stop(); }

  // Starts the server and waits until it listens; retries on another port
  // when the port was taken.
  bool Start(std::string* error = nullptr);
  const ParamikoOptions& options() const { return options_; }

 private:
  ParamikoOptions options_;
};

}  // namespace qvn::test
