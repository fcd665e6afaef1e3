/*
 * Makes a host key, passes all options to the gateway script as command-line arguments and learns
 * the port from its log. No port is passed in: the script reports its own after "LISTENING ", so
 * port_ is valid only once Start() has returned true.
 */
#include "peers/paramiko_forward_peer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "peers/sshd_peer.h"

namespace qvn::test {

bool ParamikoForwardPeer::Start(std::string* error) {
  const std::string key = dir_.file("host_rsa");
  if (!GenerateKeyPair("rsa", key)) {
    if (error) *error = "ssh-keygen failed";
    return false;
  }
  std::vector<std::string> argv = {"/usr/bin/python3", std::string(QVN_SOURCE_DIR) + "/tests/peers/paramiko_forward_server.py",
                                   "--host-key", key, "--user", options_.user, "--password", options_.password,
                                   "--window", std::to_string(options_.window), "--max-packet",
                                   std::to_string(options_.maxPacket)};
  // Each list entry repeats its flag. Local port 5000 to port 80 on host "web" becomes "--preset
  // 5000:80:web", and a cut of port 80 after 1000 bytes becomes "--cut 80:1000".
  for (const auto& p : options_.presets) {
    argv.push_back("--preset");
    argv.push_back(std::to_string(p.localPort) + ":" + std::to_string(p.destinationPort) + ":" + p.host);
  }
  for (int port : options_.refusePorts) {
    argv.push_back("--refuse-port");
    argv.push_back(std::to_string(port));
  }
  for (const auto& [port, bytes] : options_.cutAfter) {
    argv.push_back("--cut");
    argv.push_back(std::to_string(port) + ":" + std::to_string(bytes));
  }
  if (!process_.Start(argv, dir_.file("log"))) {
    if (error) *error = "python3 did not start";
    return false;
  }
  if (!process_.WaitForLog("LISTENING ", 20000)) {
    if (error) *error = "the paramiko gateway did not start: " + process_.Log();
    return false;
  }
  std::string log = process_.Log();
  size_t at = log.find("LISTENING ");
  // Skips the 10 characters of "LISTENING "; atoi stops at the first non-digit and gives 0 without
  // digits, which counts as failure.
  port_ = std::atoi(log.c_str() + at + 10);
  return port_ > 0;
}

std::string ParamikoForwardPeer::HostPublicKey() const { return ReadWholeFile(dir_.file("host_rsa.pub")); }

}  // namespace qvn::test
