/*
 * Starts three kinds of proxy server for a test. Each Start takes a free port, hands it to the
 * program through a fresh config file or the command line, and counts as successful only once the
 * log shows the expected line and the port accepts a connection. Another program can grab the port
 * in between, so a failure whose log points to a taken port is tried again with a new one, five
 * attempts in all. Any other failure ends the loop, and the log goes into the error text.
 */
#include "peers/proxy_peers.h"

#include <fstream>

#include "support/free_port.h"

namespace qvn::test {
namespace {

// A plain search of the whole log for three pieces of text. "ould not" lacks its first letter so
// that it matches both "Could" and "could".
bool PortTaken(const std::string& log) {
  return log.find("Address already in use") != std::string::npos ||
         log.find("ould not create listening") != std::string::npos ||
         log.find("bind") != std::string::npos;
}

}  // namespace

bool TinyproxyPeer::Start(std::string* error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    std::string config = dir_.file("tinyproxy.conf");
    {
      // The inner block closes the stream, and so flushes the config to disk, before the program
      // is started and reads it.
      std::ofstream out(config, std::ios::trunc);
      out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 60\nLogLevel Info\n"
          << "MaxClients 50\nAllow 127.0.0.1\n";
      // The account to switch to is named only when the test runs as root, since another user
      // cannot change to it.
      if (IsRoot()) out << "User nobody\nGroup nogroup\n";
      if (!options_.basicAuthUser.empty()) {
        out << "BasicAuth " << options_.basicAuthUser << ' ' << options_.basicAuthPassword << "\n";
      }
      for (const auto& line : options_.extraLines) out << line << "\n";
    }
    if (!process_.Start({"/usr/bin/tinyproxy", "-d", "-c", config}, dir_.file("tinyproxy.log"))) {
      if (error) *error = "cannot start tinyproxy";
      return false;
    }
    // The log line comes first: a connection alone could be answered by some other program that
    // took the port, while this log belongs to our process.
    if (process_.WaitForLog("Accepting connections", 20000) && WaitUntilListening(port_, 10000)) {
      return true;
    }
    std::string log = Log();
    process_.Stop();
    // With a bad option, for example, the log names no taken port, so the loop ends after one
    // attempt and does not wait through four more.
    if (!PortTaken(log)) break;
  }
  if (error) *error = "tinyproxy did not start: " + Log();
  return false;
}

bool DantePeer::Start(std::string* error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    std::string config = dir_.file("danted.conf");
    {
      std::ofstream out(config, std::ios::trunc);
      out << "logoutput: stderr\n"
          << "internal: 127.0.0.1 port = " << port_ << "\n"
          << "external: 127.0.0.1\n"
          << "clientmethod: none\n"
          << "socksmethod: " << (options_.requireUserName ? "username" : "none") << "\n";
      if (IsRoot()) out << "user.privileged: root\nuser.unprivileged: nobody\n";
      out << "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
          << "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n"
          << "  protocol: tcp\n  log: connect error\n}\n";
    }
    if (!process_.Start({"/usr/sbin/danted", "-f", config, "-N", "1"}, dir_.file("danted.log"))) {
      if (error) *error = "cannot start danted";
      return false;
    }
    if (process_.WaitForLog(" running", 20000) && WaitUntilListening(port_, 10000)) return true;
    std::string log = Log();
    process_.Stop();
    if (!PortTaken(log)) break;
  }
  if (error) *error = "danted did not start: " + Log();
  return false;
}

bool SshSocksPeer::Start(const SshdPeer& sshd, const std::string& identityFile,
                         const std::string& user, std::string* error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    // BatchMode keeps ssh from asking for a pass phrase or password. ExitOnForwardFailure makes it
    // exit when it cannot listen on the -D port; otherwise it would stay logged in without a
    // listener and the wait below would run its full time.
    std::vector<std::string> argv = {
        "/usr/bin/ssh", "-N", "-v", "-F", "/dev/null",
        "-D", "127.0.0.1:" + std::to_string(port_),
        "-p", std::to_string(sshd.port()),
        "-i", identityFile,
        "-o", "BatchMode=yes",
        "-o", "IdentitiesOnly=yes",
        "-o", "StrictHostKeyChecking=no",
        "-o", "UserKnownHostsFile=/dev/null",
        "-o", "ExitOnForwardFailure=yes",
        "-o", "ServerAliveInterval=30",
        user + "@127.0.0.1"};
    if (!process_.Start(argv, dir_.file("ssh.log"))) {
      if (error) *error = "cannot start ssh";
      return false;
    }
    if (process_.WaitForLog("listening on 127.0.0.1 port " + std::to_string(port_), 20000) &&
        WaitUntilListening(port_, 10000)) {
      return true;
    }
    std::string log = Log();
    process_.Stop();
    if (log.find("Address already in use") == std::string::npos) break;
  }
  if (error) *error = "ssh -D did not start: " + Log();
  return false;
}

}  // namespace qvn::test
