#pragma once
// Session profiles and options files in a home folder, for tests that run
// qvn-session as a user would: the profile's mappings, gateway, login
// methods and keep-alive, and the proxy of the options file.

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qvn::test {

struct ProfileMapping {
  int type;  // 0 static, 1 dynamic
  int local;
  std::string destination;  // "host:port" of a static mapping
};

// Writes home/Quorvane/session.profiles/<name>.qvn; returns the name.
std::string WriteProfile(const TempDir& home, const std::string& name, const std::string& user, int gatewayPort,
                         const std::vector<ProfileMapping>& mappings, const std::string& methods = "password",
                         int keepAliveSeconds = 0);

// An RSA key pair without pass phrase, in PEM, in the home's key folder
// (where the session looks for "publickey" keys); the public line, empty
// when ssh-keygen failed.
std::string MakeHomeKey(const TempDir& home, const std::string& name);

// The name of the user running the test (the one sshd lets in by key when
// it does not run as root).
std::string CurrentUserName();

// home/Quorvane/options.inx naming a proxy server (1 HTTP, 2 SOCKS 4,
// 3 SOCKS 4a, 4 SOCKS 5) on 127.0.0.1.
void WriteProxyOptions(const TempDir& home, int type, int port);

}  // namespace qvn::test
