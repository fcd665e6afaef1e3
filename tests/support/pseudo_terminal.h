#pragma once
// A pseudo-terminal made for one test: the far end (master) stays with the
// test, the near end's path (/dev/pts/N) goes to the code under test as a
// serial device. The line starts raw, so bytes pass unchanged both ways.
// The test also holds the near end open itself: the far end then never
// reads "no one there" between the code's opens, and closing the far end
// (CloseFar) is seen by the code as the device going away.

#include <string>

namespace qvn::test {

class PseudoTerminal {
 public:
  PseudoTerminal();  // throws std::runtime_error when no pty can be had
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }
  // The far end, non-blocking; -1 after CloseFar.
  int far() const { return far_; }
  void CloseFar();

 private:
  int far_ = -1;
  int nearKeeper_ = -1;
  std::string path_;
};

}  // namespace qvn::test
