#pragma once
// An OpenSSH sshd for one test, on a free 127.0.0.1 port, with its own host
// keys, config and log in a temporary folder:
//
//   SshdOptions opt = SshdOptions::WithLegacyAlgorithms();
//   opt.config["PasswordAuthentication"] = "no";
//   opt.config["Ciphers"] = "+aes128-cbc";
//   SshdPeer sshd(opt);
//   std::string key = sshd.AddAuthorizedKey("rsa");   // client key, authorized
//   ASSERT_TRUE(sshd.Start()) << sshd.Log();
//   ... connect to sshd.port() ...
//   EXPECT_TRUE(sshd.WaitForLog("Accepted publickey for root"));
//
// sshd runs as `sshd -D -e -f CONFIG`; its log (stderr, LogLevel DEBUG1 by
// default) is captured for assertions. As root it accepts "root" with keys
// and the test account (test_account.h) with keys or its password; as
// another user only that user can log in. UsePAM is off unless the config
// says otherwise, StrictModes is off (the folder lies under /tmp).
//
// "password" works with the defaults; "keyboard-interactive" needs PAM:
//   opt.config["UsePAM"] = "yes"; opt.config["KbdInteractiveAuthentication"] = "yes";
// (sshd then logs "Accepted keyboard-interactive/pam for qvntest").

#include <map>
#include <string>
#include <vector>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

struct SshdOptions {
  // ssh-keygen -t types of the host keys: "rsa", "dsa", "ecdsa", "ed25519".
  std::vector<std::string> hostKeyTypes = {"rsa", "ed25519"};
  int rsaBits = 2048;
  // Keyword -> value, over the defaults (sshd keeps the first value of most
  // keywords, so set single-valued keywords here, not in extraLines).
  // "+list" values add to OpenSSH's defaults, as sshd_config does.
  std::map<std::string, std::string> config;
  // Written after everything else: Match blocks, repeated keywords.
  std::vector<std::string> extraLines;

  // The SSH2 algorithms this client speaks, added to OpenSSH's defaults:
  // group1/group14/gex SHA-1 key exchanges, ssh-rsa and ssh-dss host keys
  // and user keys, the CBC ciphers and the SHA-1/MD5 MACs.
  static SshdOptions WithLegacyAlgorithms();
};

class SshdPeer {
 public:
  explicit SshdPeer(SshdOptions options = {});
  ~SshdPeer() { Stop(); }
  SshdPeer(const SshdPeer&) = delete;
  SshdPeer& operator=(const SshdPeer&) = delete;

  // Generates missing keys, writes the config, starts sshd and waits until
  // it listens; retries on another port when the port was taken. On failure
  // *error (when given) says why and Log() holds sshd's output.
  bool Start(std::string* error = nullptr);
  // Also ends the processes that serve connections: sshd gives each its own
  // session, so stopping the listener alone would leave them running.
  void Stop();
  bool IsRunning() { return process_.IsRunning(); }
  // Sends a signal to every process serving a connection (not the
  // listener); how many there were. SIGKILL kills the gateway in the middle
  // of a transfer, SIGSTOP freezes it, SIGCONT lets it go on.
  int SignalConnections(int signal);

  int port() const { return port_; }
  const std::string& folder() const { return dir_.path(); }
  std::string ConfigFile() const { return dir_.file("sshd_config"); }
  std::string AuthorizedKeysFile() const { return dir_.file("authorized_keys"); }
  std::string Log() const { return process_.Log(); }
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) {
    return process_.WaitForLog(text, timeoutMs);
  }

  // Host key files (made at construction); the ".pub" line of a type.
  std::string HostKeyFile(const std::string& type) const;
  std::string HostPublicKey(const std::string& type) const;
  // A new client key pair (ssh-keygen -t type, no pass phrase) in the
  // folder, appended to authorized_keys with optional key options. Returns
  // the private key file; the public one is that + ".pub". Call before or
  // after Start (sshd reads the file at each login).
  std::string AddAuthorizedKey(const std::string& type, const std::string& keyOptions = "");

 private:
  void WriteConfig();

  SshdOptions options_;
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
  int keyCount_ = 0;
};

// ssh-keygen -q -t type -N "" -f path (-b bits for rsa); true on success.
bool GenerateKeyPair(const std::string& type, const std::string& path, int rsaBits = 2048,
                     const std::string& comment = "");

}  // namespace qvn::test
