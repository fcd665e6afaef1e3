#pragma once
// A paramiko SSH server for user-authentication tests
// (tests/peers/paramiko_auth_server.py), on a free 127.0.0.1 port, with
// behaviour OpenSSH's sshd does not offer on demand: scripted
// keyboard-interactive steps (also re-asking an identical step), password
// change requests (also refusing a new password with a second one) and
// banners.
//
//   ParamikoAuthOptions opt;
//   opt.expired = "old";
//   opt.weak = {"123"};
//   ParamikoAuthPeer server(opt);
//   ASSERT_TRUE(server.Start(&error)) << error;
//   ... log in as opt.user ...
//   EXPECT_TRUE(server.WaitForLog("auth granted (qvn)"));

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peers/port_peer.h"

namespace qvn::test {

struct KbdIntStep {
  std::string name, instruction;
  std::vector<std::pair<std::string, bool>> prompts;  // text, echo
  std::vector<std::string> answers;                   // what logs in
};

struct ParamikoAuthOptions {
  std::string user = "qvn";
  std::string methods = "password,keyboard-interactive";
  std::string banner;
  std::optional<std::string> password;
  // A password that logs in only through a change.
  std::optional<std::string> expired;
  std::string changePrompt;
  std::vector<std::string> weak;
  std::vector<KbdIntStep> steps;
  std::string onWrong = "fail";  // or "repeat"
  int maxRepeats = 3;
};

class ParamikoAuthPeer : public PortPeer {
 public:
  explicit ParamikoAuthPeer(ParamikoAuthOptions options) : options_(std::move(options)) {}
  ~ParamikoAuthPeer() { process_.Stop(); }

  bool Start(std::string* error = nullptr);

 private:
  ParamikoAuthOptions options_;
};

}  // namespace qvn::test
