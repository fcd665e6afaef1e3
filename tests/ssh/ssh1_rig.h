#pragma once
// The SSH1 engine against the SSH1 test server (tests/peers/ssh1_server.py):
// a home folder of its own (known hosts and the key folder land there), a
// session's settings, and the user played by UiRecorder (boxes answered
// Yes unless told otherwise, prompts from its queue, a real Login Agent
// store). Every wait is bounded.

#include <memory>
#include <string>

#include "foundation/app_settings.h"
#include "peers/ssh1_peer.h"
#include "ssh/session/connection_params.h"
#include "ssh/ssh1/ssh1_transport.h"
#include "support/temp_dir.h"
#include "userauth_harness.h"

namespace qvn::test {

class Ssh1Rig {
 public:
  Ssh1Rig();
  ~Ssh1Rig();
  Ssh1Rig(const Ssh1Rig&) = delete;
  Ssh1Rig& operator=(const Ssh1Rig&) = delete;

  // A TCP connection to 127.0.0.1:port, the identification lines (SSH1
  // only) and the engine attached to it; false when any step failed.
  bool Connect(int port, std::shared_ptr<IKwSSH_v1> engine = nullptr);
  // Connect, then the whole handshake; the engine's answer.
  bool Handshake(int port);

  // Copies a key file and its ".pub" into the key folder under `name`.
  void InstallKey(const std::string& keyPath, const std::string& name);
  // The known-hosts file of the SSH1 client and the SSH2 one beside it.
  std::string KnownHostsPath() const;
  std::string KnownHosts2Path() const;
  const std::string& home() const { return home_.path(); }

  IKwSessionSettings settings;
  UiRecorder ui;
  std::shared_ptr<IKwSSH_v1> engine;
  std::shared_ptr<SharedSocket> socket;

 private:
  TempDir home_;
  CAppSettings appSettings_;
};

}  // namespace qvn::test
