#include "peers/paramiko_auth_peer.h"

#include <sstream>

#include "support/free_port.h"

namespace qvn::test {

namespace {

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Json(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Json(items[i]);
  return out + "]";
}

std::string Json(const KbdIntStep& step) {
  std::string prompts = "[";
  for (size_t i = 0; i < step.prompts.size(); ++i)
    prompts += (i ? ",[" : "[") + Json(step.prompts[i].first) + (step.prompts[i].second ? ",true]" : ",false]");
  prompts += "]";
  return "{\"name\":" + Json(step.name) + ",\"instruction\":" + Json(step.instruction) + ",\"prompts\":" + prompts +
         ",\"answers\":" + Json(step.answers) + "}";
}

}  // namespace

bool ParamikoAuthPeer::Start(std::string* error) {
  std::string hostKey = dir_.file("host_rsa");
  if (RunCommand({"/usr/bin/ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "", "-f", hostKey}) !=
      0) {
    if (error) *error = "ssh-keygen failed";
    return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    std::ostringstream json;
    json << "{\"port\":" << port_ << ",\"host_key\":" << Json(hostKey) << ",\"user\":" << Json(options_.user)
         << ",\"methods\":" << Json(options_.methods) << ",\"banner\":" << Json(options_.banner);
    if (options_.password) json << ",\"password\":" << Json(*options_.password);
    if (options_.expired) json << ",\"expired\":" << Json(*options_.expired);
    json << ",\"change_prompt\":" << Json(options_.changePrompt) << ",\"weak\":" << Json(options_.weak)
         << ",\"on_wrong\":" << Json(options_.onWrong) << ",\"max_repeats\":" << options_.maxRepeats
         << ",\"steps\":[";
    for (size_t i = 0; i < options_.steps.size(); ++i) json << (i ? "," : "") << Json(options_.steps[i]);
    json << "]}";
    std::string config = dir_.write("config.json", json.str());
    if (!process_.Start({"/usr/bin/python3", QVN_SOURCE_DIR "/tests/peers/paramiko_auth_server.py", config},
                        dir_.file("server.log"))) {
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
