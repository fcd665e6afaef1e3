/*
 * Each object runs one sshd out of its own temporary folder. The constructor makes the host keys
 * and an authorized_keys file; Start then picks a port, writes the config for it and waits for the
 * log line that names that port. Client keys go only into authorized_keys, so adding one never
 * rewrites the config. Stop depends on order: serving processes are found by walking down from the
 * listener's pid, so they are signalled before the listener goes.
 */
#include "peers/sshd_peer.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "support/free_port.h"
#include "support/process_status.h"

namespace qvn::test {

bool GenerateKeyPair(const std::string& type, const std::string& path, int rsaBits,
                     const std::string& comment) {
  std::vector<std::string> argv = {"/usr/bin/ssh-keygen", "-q", "-t", type, "-N", "", "-f", path,
                                   "-C", comment.empty() ? "qvn-test" : comment};
  // The size goes to rsa only: dsa and ed25519 keys have one size, and a value such as 2048 is no
  // valid ecdsa size.
  if (type == "rsa") {
    argv.push_back("-b");
    argv.push_back(std::to_string(rsaBits));
  }
  return RunCommand(argv) == 0;
}

SshdOptions SshdOptions::WithLegacyAlgorithms() {
  SshdOptions o;
  // sshd offers ssh-dss only when it holds a dsa host key, so naming the algorithm below is not
  // enough.
  o.hostKeyTypes = {"rsa", "dsa", "ed25519"};
  o.config["KexAlgorithms"] =
      "+diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1";
  o.config["HostKeyAlgorithms"] = "+ssh-rsa,ssh-dss";
  o.config["PubkeyAcceptedAlgorithms"] = "+ssh-rsa,ssh-dss";
  o.config["Ciphers"] = "+aes128-cbc,aes192-cbc,aes256-cbc,3des-cbc";
  o.config["MACs"] = "+hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96";
  return o;
}

SshdPeer::SshdPeer(SshdOptions options) : options_(std::move(options)) {
  for (const auto& type : options_.hostKeyTypes) {
    GenerateKeyPair(type, HostKeyFile(type), options_.rsaBits, "qvn-test-host");
  }
  // Append mode creates the file when it is missing and keeps what it holds.
  std::ofstream(AuthorizedKeysFile(), std::ios::app).close();
  ::chmod(AuthorizedKeysFile().c_str(), 0644);
}

std::string SshdPeer::HostKeyFile(const std::string& type) const {
  return dir_.file("ssh_host_" + type + "_key");
}

std::string SshdPeer::HostPublicKey(const std::string& type) const {
  return ReadWholeFile(HostKeyFile(type) + ".pub");
}

std::string SshdPeer::AddAuthorizedKey(const std::string& type, const std::string& keyOptions) {
  // The counter keeps keys of one type apart (client_rsa_1, client_rsa_2); ssh-keygen would ask
  // before overwriting a file.
  std::string path = dir_.file("client_" + type + "_" + std::to_string(++keyCount_));
  if (!GenerateKeyPair(type, path, options_.rsaBits)) return "";
  std::string line = ReadWholeFile(path + ".pub");
  std::ofstream out(AuthorizedKeysFile(), std::ios::app);
  if (!keyOptions.empty()) out << keyOptions << ' ';
  out << line;
  // The next key appended must start on a line of its own.
  if (line.empty() || line.back() != '\n') out << '\n';
  return path;
}

void SshdPeer::WriteConfig() {
  std::map<std::string, std::string> c = {
      {"ListenAddress", "127.0.0.1"},
      {"Port", std::to_string(port_)},
      {"PidFile", "none"},
      {"LogLevel", "DEBUG1"},
      {"UsePAM", "no"},
      {"StrictModes", "no"},
      {"UseDNS", "no"},
      {"AuthorizedKeysFile", AuthorizedKeysFile()},
      {"PasswordAuthentication", "yes"},
      {"KbdInteractiveAuthentication", "no"},
      {"PermitRootLogin", "prohibit-password"},
      {"AllowTcpForwarding", "yes"},
      {"MaxStartups", "100"},
      {"MaxAuthTries", "20"},
      {"LoginGraceTime", "60"},
  };
  for (const auto& [k, v] : options_.config) c[k] = v;
  // Set again after the options, so that a "Port" given there cannot differ from the port Start
  // waits for and port() returns.
  c["Port"] = std::to_string(port_);
  std::ofstream out(ConfigFile(), std::ios::trunc);
  for (const auto& type : options_.hostKeyTypes) out << "HostKey " << HostKeyFile(type) << "\n";
  for (const auto& [k, v] : c) out << k << ' ' << v << "\n";
  // Last, because a Match block runs to the next Match or the end of the file and would take in
  // any keyword written after it.
  for (const auto& line : options_.extraLines) out << line << "\n";
}

bool SshdPeer::Start(std::string* error) {
  if (IsRoot()) ::mkdir("/run/sshd", 0755);  // privilege separation folder
  // Another process can take the port between FreeTcpPort and sshd's bind, so each try gets a new
  // port and a new config.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    WriteConfig();
    if (!process_.Start({"/usr/sbin/sshd", "-D", "-e", "-f", ConfigFile()}, dir_.file("sshd.log"))) {
      if (error) *error = "cannot start /usr/sbin/sshd";
      return false;
    }
    std::string ready = "Server listening on 127.0.0.1 port " + std::to_string(port_);
    if (process_.WaitForLog(ready, 20000)) return true;
    std::string log = Log();
    process_.Stop();
    bool portTaken = log.find("Address already in use") != std::string::npos ||
                     log.find("Cannot bind any address") != std::string::npos;
    // Only a taken port is worth another try; an error such as a bad keyword would come back on
    // every port.
    if (!portTaken) {
      if (error) *error = "sshd did not start: " + log;
      return false;
    }
  }
  if (error) *error = "sshd found no free port: " + Log();
  return false;
}

int SshdPeer::SignalConnections(int signal) {
  if (!process_.IsRunning()) return 0;
  std::vector<pid_t> serving = ProcessDescendants(process_.pid());
  for (pid_t p : serving) ::kill(p, signal);
  // Counts the processes found, not the connections: sshd can use more than one process for a
  // connection.
  return int(serving.size());
}

void SshdPeer::Stop() {
  // First, while the listener still reaps them (also when frozen).
  SignalConnections(SIGKILL);
  process_.Stop();
}

}  // namespace qvn::test
