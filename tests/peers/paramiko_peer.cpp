/*
 * Makes the host keys, writes the options as JSON and leaves the start and its retries to the
 * shared launcher. The keys are made before the launcher runs, so a retry on another port reuses
 * them and changes only the port in the config.
 */
#include "peers/paramiko_peer.h"

#include <sstream>

#include "peers/paramiko_launch.h"

namespace qvn::test {

namespace {

// A given list replaces the defaults rather than adding to them: ciphers set to {"blowfish-cbc"}
// offers that one alone, while an empty macs list yields all six MACs below.
std::vector<std::string> Or(const std::vector<std::string>& given, std::vector<std::string> all) {
  return given.empty() ? all : given;
}

}  // namespace

ParamikoPeer::ParamikoPeer(ParamikoOptions options) : options_(std::move(options)) {}

bool ParamikoPeer::Start(std::string* error) {
  // Path and type of each key, in the order of hostKeyTypes; the config lists them the same way,
  // as [["DIR/host_rsa","rsa"],["DIR/host_dsa","dsa"]] for the default types.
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
  // Only this fault needs a second RSA key, so other runs skip the time to make one;
  // "second_rsa_key" is still written, with an empty path.
  if (options_.fault == "rekey-other-host-key") {
    second = dir_.file("second_rsa");
    if (!MakePemKey("rsa", second)) return false;
  }
  auto configFor = [&](int port) {
    std::ostringstream json;
    json << "{\"port\":" << port << ",\"host_keys\":[";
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
    return json.str();
  };
  return StartParamikoScript(process_, dir_, QVN_SOURCE_DIR "/tests/peers/paramiko_server.py", "paramiko.log",
                             configFor, &port_, error);
}

}  // namespace qvn::test
