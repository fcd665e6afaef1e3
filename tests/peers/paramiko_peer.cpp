#include "peers/paramiko_peer.h"

#include <fstream>
#include <sstream>

#include "peers/sshd_peer.h"
#include "support/free_port.h"

namespace qvn::test {

namespace {

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonText(items[i]);
  return out + "]";
}

std::vector<std::string> Or(const std::vector<std::string>& given, std::vector<std::string> all) {
  return given.empty() ? all : given;
}

// ssh-keygen in the traditional PEM form, which every paramiko reads.
bool MakePemKey(const std::string& type, const std::string& path) {
  std::vector<std::string> argv = {"/usr/bin/ssh-keygen", "-q", "-t", type, "-m", "PEM", "-N", "", "-f", path};
  if (type == "rsa") argv.insert(argv.end(), {"-b", "2048"});
  return RunCommand(argv) == 0;
}

}  // namespace

ParamikoPeer::ParamikoPeer(ParamikoOptions options) : options_(std::move(options)) {}

bool ParamikoPeer::Start(std::string* error) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& type : options_.hostKeyTypes) {
    std::string path = dir_.file("host_" + type);
    if (!MakePemKey(type, path)) {
      if (error) *error = "ssh-keygen failed for " + type;
      return false;
    }
    keys.emplace_back(path, type);
  }
  std::string second;
  if (options_.fault == "rekey-other-host-key") {
    second = dir_.file("second_rsa");
    if (!MakePemKey("rsa", second)) return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    std::ostringstream json;
    json << "{\"port\":" << port_ << ",\"host_keys\":[";
    for (size_t i = 0; i < keys.size(); ++i)
      json << (i ? "," : "") << "[" << JsonText(keys[i].first) << "," << JsonText(keys[i].second) << "]";
    json << "],\"kex\":"
         << JsonList(Or(options_.kex, {"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1",
                                       "diffie-hellman-group-exchange-sha1"}))
         << ",\"ciphers\":"
         << JsonList(Or(options_.ciphers, {"aes128-cbc", "aes128-ctr", "3des-cbc", "blowfish-cbc", "cast128-cbc",
                                           "arcfour", "aes192-ctr", "aes256-ctr", "aes192-cbc", "aes256-cbc",
                                           "rijndael-cbc@lysator.liu.se"}))
         << ",\"macs\":"
         << JsonList(Or(options_.macs, {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96", "hmac-ripemd160",
                                        "hmac-ripemd160@openssh.com"}))
         << ",\"compression\":" << JsonList(Or(options_.compression, {"none", "zlib"}))
         << ",\"user\":" << JsonText(options_.user) << ",\"password\":" << JsonText(options_.password)
         << ",\"rekey_bytes\":" << options_.rekeyBytes << ",\"gex_p\":" << JsonText(options_.gexPrimeHex)
         << ",\"gex_g\":" << JsonText(options_.gexGeneratorHex) << ",\"fault\":" << JsonText(options_.fault)
         << ",\"second_rsa_key\":" << JsonText(second) << "}";
    std::string config = dir_.write("config.json", json.str());
    if (!process_.Start({"/usr/bin/python3", QVN_SOURCE_DIR "/tests/peers/paramiko_server.py", config},
                        dir_.file("paramiko.log"))) {
      if (error) *error = "cannot start /usr/bin/python3";
      return false;
    }
    if (process_.WaitForLog("listening on " + std::to_string(port_), 20000)) return true;
    std::string log = Log();
    process_.Stop();
    if (log.find("cannot bind") == std::string::npos) {
      if (error) *error = "paramiko server did not start: " + log;
      return false;
    }
  }
  if (error) *error = "paramiko server found no free port: " + Log();
  return false;
}

}  // namespace qvn::test
