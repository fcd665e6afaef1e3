#include "peers/host_based_login.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace qvn::test {

namespace {

constexpr char kLockFile[] = "/tmp/qvn-test-host-based.lock";

}  // namespace

HostBasedLogin::HostBasedLogin(const std::string& account, const std::string& clientHost,
                               const std::string& hostKeyLine) {
  passwd* pw = getpwnam(account.c_str());
  if (!pw) return;
  lock_ = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  home_ = pw->pw_dir;
  // sshd reads the folder as the account: made (or left) by root, it
  // would be unreadable to it.
  mkdir((home_ + "/.ssh").c_str(), 0700);
  if (chown((home_ + "/.ssh").c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
  std::ofstream shosts(home_ + "/.shosts", std::ios::trunc);
  shosts << clientHost << " " << account << "\n";
  std::ofstream knownHosts(home_ + "/.ssh/known_hosts", std::ios::trunc);
  knownHosts << clientHost << " " << hostKeyLine;
  if (!hostKeyLine.empty() && hostKeyLine.back() != '\n') knownHosts << "\n";
  ok_ = bool(shosts.flush()) && bool(knownHosts.flush());
}

HostBasedLogin::~HostBasedLogin() {
  if (!home_.empty()) {
    unlink((home_ + "/.shosts").c_str());
    unlink((home_ + "/.ssh/known_hosts").c_str());
  }
  if (lock_ >= 0) close(lock_);  // releases the lock
}

}  // namespace qvn::test
