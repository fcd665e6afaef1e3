/*
 * Runs an SSH 1 server script for a test and starts the two clients, plink and ssh1, that connect
 * to it. The server's options are turned into JSON for the script, and its host key is read back
 * from its log. The client functions need that key and the port, so the server must have started
 * before they are called. Keys for user login are made with puttygen, and both clients build their
 * forwarding arguments with the same helper.
 */
#include "peers/ssh1_peer.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "peers/paramiko_launch.h"
#include "support/run_command.h"

namespace qvn::test {

namespace {

// Builds a JSON array: {3,6} becomes "[3,6]" and an empty vector "[]".
std::string IntList(const std::vector<int>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "]";
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// Turns a decimal number into big-endian bytes without leading zeros: "65537" gives 01 00 01.
// BN_dec2bn allocates the number because bn starts as null, and it is freed here. Text that does
// not parse gives an empty string.
std::string Magnitude(const std::string& decimal) {
  BIGNUM* bn = nullptr;
  if (!BN_dec2bn(&bn, decimal.c_str())) return {};
  std::string bytes(size_t(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(bn);
  return bytes;
}

}  // namespace

// An SSH 1 fingerprint is the MD5 of the modulus bytes followed by the exponent bytes, with no
// length fields between them, so the order matters. The 16 digest bytes become 47 characters, as
// the last pair has no colon.
std::string Ssh1HostKey::Md5Fingerprint() const {
  std::string data = Magnitude(n) + Magnitude(e);
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  std::string out;
  char pair[4];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof(pair), i + 1 < length ? "%02x:" : "%02x", digest[i]);
    out += pair;
  }
  return out;
}

// The order is host, bits, exponent, modulus, all in decimal. It differs from the hash above,
// where the modulus comes first.
std::string Ssh1HostKey::KnownHostsLine(const std::string& hostToken) const {
  return hostToken + " " + bits + " " + e + " " + n + "\n";
}

Ssh1ServerPeer::Ssh1ServerPeer(Ssh1ServerOptions options) : options_(std::move(options)) {}

bool Ssh1ServerPeer::Start(std::string* error) {
  const Ssh1ServerOptions& o = options_;
  // The port is a parameter because the config is built by StartParamikoScript's call, not here.
  // The lambda refers to local variables, which is fine as long as it is used only during that
  // call.
  auto configFor = [&](int port) {
    std::ostringstream json;
    json << "{\"port\":" << port << ",\"host_key_file\":" << JsonText(o.hostKeyFile)
         << ",\"host_key_bits\":" << o.hostKeyBits << ",\"server_key_bits\":" << o.serverKeyBits
         << ",\"cipher_mask\":" << IntList(o.cipherMask) << ",\"auth_mask\":" << IntList(o.authMask)
         << ",\"user\":" << JsonText(o.user) << ",\"passwords\":" << JsonList(o.passwords)
         << ",\"authorized_keys\":" << JsonList(o.authorizedKeys) << ",\"no_auth\":" << Bool(o.noAuth)
         << ",\"challenge_top\":" << JsonText(o.challengeTop)
         << ",\"compression\":" << JsonText(o.acceptCompression ? "accept" : "refuse")
         << ",\"port_forward\":" << JsonText(o.acceptPortForward ? "accept" : "refuse")
         << ",\"open_delay_ms\":" << o.openDelayMs << ",\"refuse_open\":" << Bool(o.refuseOpen)
         << ",\"interleave\":" << Bool(o.interleave)
         << ",\"disconnect_after_shell\":" << JsonList(o.disconnectAfterShell);
    // The remaining entries are written only when their option is set. For the exit delay 0 is a
    // real value, so only a negative number leaves it out, while for closeAfterPort 0 means unset.
    if (!o.portOpenHost.empty()) json << ",\"port_open_host\":" << JsonText(o.portOpenHost);
    if (o.closeAfterPort)
      json << ",\"close_after\":{\"port\":" << o.closeAfterPort << ",\"bytes\":" << o.closeAfterBytes << "}";
    if (o.exitAfterShellMs >= 0) json << ",\"exit_after_shell_ms\":" << o.exitAfterShellMs;
    if (!o.faultKind.empty())
      json << ",\"fault\":{\"kind\":" << JsonText(o.faultKind) << ",\"stage\":" << JsonText(o.faultStage)
           << ",\"bytes\":" << o.faultBytes << "}";
    json << "}";
    return json.str();
  };
  if (!StartParamikoScript(process_, dir_, QVN_SOURCE_DIR "/tests/peers/ssh1_server.py", "ssh1_server.log",
                           configFor, &port_, error))
    return false;
  for (const std::string& line : LogLines("HOST_KEY ")) {
    // "HOST_KEY " is 9 characters long, so the fields start at offset 9: bits, exponent and
    // modulus, split at blanks. Should the log hold several such lines, the last one counts.
    std::istringstream fields(line.substr(9));
    fields >> hostKey_.bits >> hostKey_.e >> hostKey_.n;
  }
  // The modulus is the last field read, so if it is empty, no complete key line was found. The
  // server may be running at this point even though the start is reported as failed.
  if (hostKey_.n.empty()) {
    if (error) *error = "no host key in the log: " + Log();
    return false;
  }
  return true;
}

// Reads the log afresh on each call and returns the matching lines in log order, with the prefix
// still on them.
std::vector<std::string> Ssh1ServerPeer::LogLines(const std::string& prefix) const {
  std::vector<std::string> lines;
  std::istringstream all(Log());
  for (std::string line; std::getline(all, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  }
  return lines;
}

std::string MakeSsh1UserKey(const TempDir& dir, const std::string& name, const std::string& passphrase) {
  std::string phraseFile = dir.write(name + ".phrase", passphrase);
  std::string path = dir.file(name);
  // This RunCommand takes a shell command line, unlike the one with an argument vector, so each
  // variable part goes through ShellQuote. Input from /dev/null keeps puttygen from waiting for a
  // terminal user.
  if (RunCommand("puttygen -q -t rsa1 -b 1024 -C " + ShellQuote(name + " key") + " -o " + ShellQuote(path) +
                 " --new-passphrase " + ShellQuote(phraseFile) + " </dev/null") != 0)
    return {};
  // The public half is made at once, and the key's path is returned only if both steps worked. An
  // empty string means failure.
  return WriteSsh1PublicKey(path, passphrase).empty() ? std::string() : path;
}

// Gives puttygen the pass phrase in a file so that it need not ask. That file is removed whether
// or not the export worked; the result is the path of the public key file, or an empty string.
std::string WriteSsh1PublicKey(const std::string& keyPath, const std::string& passphrase) {
  std::string phraseFile = keyPath + ".pubphrase";
  FILE* f = std::fopen(phraseFile.c_str(), "wb");
  if (!f) return {};
  std::fwrite(passphrase.data(), 1, passphrase.size(), f);
  std::fclose(f);
  std::string pub = keyPath + ".pub";
  int status = RunCommand("puttygen " + ShellQuote(keyPath) + " -O public -o " + ShellQuote(pub) +
                          " --old-passphrase " + ShellQuote(phraseFile) + " </dev/null");
  std::remove(phraseFile.c_str());
  return status == 0 ? pub : std::string();
}

namespace {

std::vector<std::string> Forwards(const Ssh1ClientRun& run) {
  std::vector<std::string> args;
  if (run.localPort)
    args.insert(args.end(), {"-L", std::to_string(run.localPort) + ":127.0.0.1:" + std::to_string(run.destinationPort)});
  if (run.remotePort)
    args.insert(args.end(),
                {"-R", std::to_string(run.remotePort) + ":127.0.0.1:" + std::to_string(run.destinationPort)});
  return args;
}

}  // namespace

bool StartPlink(ToolProcess& plink, const TempDir& home, const Ssh1ServerPeer& server, const Ssh1ClientRun& run) {
  // plink takes the first cipher of its list that the server offers; the
  // server's mask picks the one under test.
  home.write("home/.putty/sessions/qvn-ssh1", "Cipher=blowfish,des,3des,aes,chacha20,arcfour,WARN\r\n");
  // HOME is set through env so that plink finds the session file written above, whose name must
  // match the -load argument. The fingerprint settles the host key in advance, since -batch makes
  // plink fail where it would otherwise ask.
  std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + home.file("home"), "/usr/bin/plink", "-load",
                                   "qvn-ssh1", "-1", "-batch", "-hostkey", server.hostKey().Md5Fingerprint(),
                                   "-l", server.options().user, "-P", std::to_string(server.port())};
  if (run.compression) argv.push_back("-C");
  if (run.keyFile.empty()) {
    argv.insert(argv.end(), {"-pw", run.password});
  } else {
    argv.insert(argv.end(), {"-i", run.keyFile});
  }
  for (const auto& a : Forwards(run)) argv.push_back(a);
  argv.push_back("127.0.0.1");
  return plink.Start(argv);
}

bool StartOpenSshSsh1(ToolProcess& ssh1, const TempDir& home, const Ssh1ServerPeer& server,
                      const Ssh1ClientRun& run) {
  // OpenSSL 3 keeps single DES and Blowfish in its legacy provider.
  std::string conf = home.write("openssl.cnf",
                                "openssl_conf = init\n[init]\nproviders = providers\n[providers]\n"
                                "default = on\nlegacy = on\n[on]\nactivate = 1\n");
  // ssh1 runs this script and reads the password from its output. ShellQuote keeps quotes and
  // blanks in the password intact, and printf avoids the way some shells' echo treats backslashes.
  // It must be executable, hence the chmod.
  std::string askpass = home.write("askpass.sh", "#!/bin/sh\nprintf '%s\\n' " + ShellQuote(run.password) + "\n");
  RunCommand("chmod 700 " + ShellQuote(askpass));
  // Without a terminal (a new session) ssh1 asks SSH_ASKPASS for the password.
  std::vector<std::string> argv = {"/usr/bin/env",       "HOME=" + home.path(),
                                   "OPENSSL_CONF=" + conf, "DISPLAY=:0",
                                   "SSH_ASKPASS=" + askpass, "/usr/bin/setsid",
                                   "/usr/bin/ssh1",      "-F",
                                   "/dev/null",          "-1",
                                   "-c",                 run.cipher,
                                   "-o",                 "StrictHostKeyChecking=no",
                                   "-o",                 "UserKnownHostsFile=" + home.file("known_hosts"),
                                   "-o",                 "NumberOfPasswordPrompts=1",
                                   "-l",                 server.options().user,
                                   "-p",                 std::to_string(server.port())};
  if (run.compression) argv.push_back("-C");
  // Without a key file both key methods are switched off, so the login really tests the password.
  // With one, the password method is off and BatchMode prevents prompts, so a refused key ends in
  // failure and not in another method.
  if (run.keyFile.empty()) {
    argv.insert(argv.end(), {"-o", "RSAAuthentication=no", "-o", "PubkeyAuthentication=no"});
  } else {
    argv.insert(argv.end(), {"-o", "BatchMode=yes", "-o", "PasswordAuthentication=no", "-i", run.keyFile});
  }
  for (const auto& a : Forwards(run)) argv.push_back(a);
  // The host goes last, after all the options; ssh would take words after it as a remote command.
  argv.push_back("127.0.0.1");
  return ssh1.Start(argv);
}

}  // namespace qvn::test
