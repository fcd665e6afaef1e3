#include "peers/host_based_login.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace qvn::test {

namespace {

constexpr char kLockFile[] = "/tmp/qvn-test-host-based.lock";

// sshd reads "~/.ssh/known_hosts" as the account (a folder that only root
// may enter reads as missing) and, with StrictModes, refuses "~/.shosts"
// unless it belongs to the account or root and nobody else may write it.
// A folder left by an earlier run, whoever made it, is handed back to the
// account with the same mode.
bool OwnedFolder(const std::string& path, uid_t uid, gid_t gid) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchown(fd, uid, gid) == 0 && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

bool OwnedFile(const std::string& path, const std::string& text, uid_t uid, gid_t gid) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchown(fd, uid, gid) == 0 && ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

HostBasedLogin::HostBasedLogin(const std::string& account, const std::string& clientHost,
                               const std::string& hostKeyLine) {
  passwd* pw = getpwnam(account.c_str());
  if (!pw) return;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  std::string home = pw->pw_dir;
  lock_ = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  home_ = home;
  std::string knownHost = clientHost + " " + hostKeyLine;
  if (!hostKeyLine.empty() && hostKeyLine.back() != '\n') knownHost += "\n";
  ok_ = OwnedFolder(home_ + "/.ssh", uid, gid) &&
        OwnedFile(home_ + "/.shosts", clientHost + " " + account + "\n", uid, gid) &&
        OwnedFile(home_ + "/.ssh/known_hosts", knownHost, uid, gid);
}

HostBasedLogin::~HostBasedLogin() {
  if (!home_.empty()) {
    unlink((home_ + "/.shosts").c_str());
    unlink((home_ + "/.ssh/known_hosts").c_str());
  }
  if (lock_ >= 0) close(lock_);  // releases the lock
}

}  // namespace qvn::test
