#pragma once
// Host-based login for a local account, as sshd checks it: the account's
// "~/.shosts" names the client host and user, and its "~/.ssh/known_hosts"
// holds the client host's key under that name. The files belong to the
// account, not to one test, so the object holds a machine-wide lock for its
// lifetime (tests that run in parallel take turns) and removes the files
// when it goes.

#include <string>

namespace qvn::test {

class HostBasedLogin {
 public:
  HostBasedLogin(const std::string& account, const std::string& clientHost, const std::string& hostKeyLine);
  ~HostBasedLogin();
  HostBasedLogin(const HostBasedLogin&) = delete;
  HostBasedLogin& operator=(const HostBasedLogin&) = delete;

  // False when the lock was not had within two minutes or the files could
  // not be written.
  bool ok() const { return ok_; }

 private:
  int lock_ = -1;
  std::string home_;
  bool ok_ = false;
};

}  // namespace qvn::test
