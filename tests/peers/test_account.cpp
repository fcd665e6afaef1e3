/*
 * Finds or makes one local account and its password while holding a file lock, so that test
 * programs running at once agree on both. The lock spans the lookup, useradd, the password change
 * and the write of the password file, which later calls read back. The result is empty without
 * root, or when the account or a working password could not be had.
 */
#include "peers/test_account.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {
namespace {

constexpr char kAccount[] = "qvntest";
constexpr char kFolder[] = "/var/lib/qvn-test";
constexpr char kPasswordFile[] = "/var/lib/qvn-test/password";

std::string RandomPassword() {
  unsigned char bytes[12] = {0};
  std::ifstream("/dev/urandom", std::ios::binary).read(reinterpret_cast<char*>(bytes), sizeof(bytes));
  std::string out = "Qv-";
  char hex[3];
  for (unsigned char b : bytes) {
    // Two digits and the terminating zero fill hex; 12 bytes give 24 digits, so the password has
    // 27 characters.
    std::snprintf(hex, sizeof(hex), "%02x", b);
    out += hex;
  }
  return out;
}

bool SetPassword(const std::string& password) {
  TempDir tmp;
  std::string input = tmp.write("chpasswd.in", std::string(kAccount) + ":" + password + "\n");
  // chpasswd reads standard input; run it through sh only to redirect.
  return RunCommand({"/bin/sh", "-c", "/usr/sbin/chpasswd < '" + input + "'"}) == 0;
}

}  // namespace

std::optional<TestAccount> EnsureTestAccount() {
  if (!IsRoot()) return std::nullopt;
  ::mkdir(kFolder, 0700);
  int lock = ::open((std::string(kFolder) + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return std::nullopt;
  ::flock(lock, LOCK_EX);
  std::optional<TestAccount> result;
  bool created = false;
  if (!::getpwnam(kAccount)) {
    RunCommand({"/usr/sbin/useradd", "-m", "-s", "/bin/sh", kAccount});
    created = true;
  }
  std::string password = ReadWholeFile(kPasswordFile);
  // A newly made account has no password yet, even when the file still holds one from before; that
  // one is then set again, not replaced.
  if (password.empty() || created) {
    if (password.empty()) password = RandomPassword();
    if (SetPassword(password)) {
      int fd = ::open(kPasswordFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(fd, password.data(), password.size());
        ::close(fd);
      }
    } else {
      // Makes the check below fail, so that no caller gets a password the account does not have.
      password.clear();
    }
  }
  // Asked again because the result of useradd is not looked at.
  if (::getpwnam(kAccount) && !password.empty()) result = TestAccount{kAccount, password};
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return result;
}

}  // namespace qvn::test
