/*
 * Opens a pty pair, makes the far end non-blocking and sets raw mode through a near descriptor
 * that stays open until destruction. CloseFar may run early: it resets far_ to -1, so the
 * destructor's call then does nothing.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace qvn::test {

PseudoTerminal::PseudoTerminal() {
  far_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (far_ < 0) throw std::runtime_error("posix_openpt failed");
  char name[128];
  // The near end can be opened only after grantpt and unlockpt have run.
  if (::grantpt(far_) != 0 || ::unlockpt(far_) != 0 || ::ptsname_r(far_, name, sizeof(name)) != 0) {
    ::close(far_);
    throw std::runtime_error("pty set-up failed");
  }
  path_ = name;
  ::fcntl(far_, F_SETFL, ::fcntl(far_, F_GETFL) | O_NONBLOCK);
  ::fcntl(far_, F_SETFD, FD_CLOEXEC);
  nearKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (nearKeeper_ < 0 || ::tcgetattr(nearKeeper_, &t) != 0) {
    CloseFar();
    throw std::runtime_error("pty near end cannot be opened");
  }
  ::cfmakeraw(&t);
  ::tcsetattr(nearKeeper_, TCSANOW, &t);
}

PseudoTerminal::~PseudoTerminal() {
  CloseFar();
  if (nearKeeper_ >= 0) ::close(nearKeeper_);
}

void PseudoTerminal::CloseFar() {
  if (far_ >= 0) ::close(far_);
  far_ = -1;
}

}  // namespace qvn::test
