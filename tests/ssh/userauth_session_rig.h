#pragma once
// A whole session run the way the Start command runs it, for logins to real
// servers: a home folder (registered as the program's settings, so the
// engine finds its known hosts and key folder there), a profile file written
// from a few parts and read with ReadSessionProfile, the recorder as the
// user interface (it accepts the new host key), and a deadline on every
// wait.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/app_settings.h"
#include "ssh/gateway/gateway_session.h"
#include "support/temp_dir.h"
#include "userauth_harness.h"

namespace qvn::test {

struct ProfileParts {
  ProfileParts(std::string user, int port, std::string methods)
      : user(std::move(user)), port(port), methods(std::move(methods)) {}
  ProfileParts& PublicKey(std::string name) { publicKeyFile = std::move(name); return *this; }
  ProfileParts& HostBasedKey(std::string name) { hostBasedKeyFile = std::move(name); return *this; }
  ProfileParts& Password(std::string text) { storedPassword = std::move(text); return *this; }

  std::string user;
  int port;
  std::string methods;  // UserAuth Methods
  std::string publicKeyFile, hostBasedKeyFile;
  std::string storedPassword;  // scrambled into the profile when not empty
};

class SessionRig {
  // First: the reference below may point into it.
  std::unique_ptr<UiRecorder> ownUi_;

 public:
  SessionRig();
  // With a user interface shared between rigs (one program's Login Agent).
  explicit SessionRig(UiRecorder* sharedUi);
  ~SessionRig();
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  const std::string& keys() const { return keys_; }
  // ssh-keygen -m PEM into the key folder: "name" and "name.pub".
  void MakeKey(const std::string& name, const std::string& type, const std::string& passphrase = "",
               int bits = 2048) const;
  // The one-line public key of a key in the key folder.
  std::string PublicKeyLine(const std::string& name) const;

  // Writes the profile and reads it into a fresh session; false when the
  // reader refused it.
  bool Load(const ProfileParts& parts);
  // Starts the session thread; true once the session started (252), false
  // when it was denied or ended first, or the deadline passed.
  bool Run(int timeoutMs = 60000);
  // Stops the session and waits for the thread's end.
  void Finish();

  UiRecorder& ui;
  std::unique_ptr<IKwGatewaySession> session;

 private:
  TempDir home_;
  CAppSettings settings_;
  std::string keys_;
};

}  // namespace qvn::test
