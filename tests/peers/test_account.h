#pragma once
// A local account with a known password, for tests of password logins
// (sshd's "password" and "keyboard-interactive", danted's user name
// method). Only root can make one; callers GTEST_SKIP() when none is given.
//
// The account "qvntest" is made once per machine; its random password is
// generated once and kept in a root-only file, so parallel test programs
// all see the same one. Calling this again is cheap and changes nothing.

#include <optional>
#include <string>

namespace qvn::test {

struct TestAccount {
  std::string name;
  std::string password;
};

std::optional<TestAccount> EnsureTestAccount();

}  // namespace qvn::test
