#pragma once
// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call,
// chosen at random below the kernel's range for ports it picks itself, so
// that no other test's listener or connection gets it meanwhile.

namespace qvn::test {

int FreeTcpPort();

}  // namespace qvn::test

namespace qvn::test {

// A 127.0.0.1 port bound (without listen) for the object's lifetime:
// connects to it are refused, and no parallel test can take it meanwhile,
// unlike a port from FreeTcpPort() that is meant to stay unused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace qvn::test
