/*
 * Hands a folder and its direct entries to uid 65534, then forks a child that drops root, runs the
 * body and passes its result back as the exit status.
 */
#include "support/normal_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace qvn::test {

namespace {
constexpr uid_t kNobody = 65534;
}

bool RunAsNormalUser(const std::string& folder, const std::function<bool()>& body) {
  if (geteuid() != 0) return body();
  if (chown(folder.c_str(), kNobody, kNobody) != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Groups and gid go first, because after setresuid the child may no longer change them.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(3);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qvn::test
