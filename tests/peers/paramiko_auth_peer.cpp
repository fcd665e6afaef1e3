/*
 * Turns the options into one JSON config and has the shared launcher run the server script with
 * it. The host key is made once, before the launcher starts, while the config text is built anew
 * for each port it tries.
 */
#include "peers/paramiko_auth_peer.h"

#include <sstream>

#include "peers/paramiko_launch.h"

namespace qvn::test {

namespace {

// Prompts become pairs of text and echo flag: "Code" without echo and "Name" with echo give
// [["Code",false],["Name",true]]. A step without prompts gives an empty list.
std::string Json(const KbdIntStep& step) {
  std::string prompts = "[";
  for (size_t i = 0; i < step.prompts.size(); ++i)
    prompts += (i ? ",[" : "[") + JsonText(step.prompts[i].first) + (step.prompts[i].second ? ",true]" : ",false]");
  prompts += "]";
  return "{\"name\":" + JsonText(step.name) + ",\"instruction\":" + JsonText(step.instruction) +
         ",\"prompts\":" + prompts + ",\"answers\":" + JsonList(step.answers) + "}";
}

}  // namespace

bool ParamikoAuthPeer::Start(std::string* error) {
  std::string hostKey = dir_.file("host_rsa");
  if (!MakePemKey("rsa", hostKey)) {
    if (error) *error = "ssh-keygen failed";
    return false;
  }
  auto configFor = [&](int port) {
    std::ostringstream json;
    json << "{\"port\":" << port << ",\"host_key\":" << JsonText(hostKey) << ",\"user\":" << JsonText(options_.user)
         << ",\"methods\":" << JsonText(options_.methods) << ",\"banner\":" << JsonText(options_.banner);
    // Unset optionals leave their key out of the config, so the script can tell "not set" from an
    // empty password.
    if (options_.password) json << ",\"password\":" << JsonText(*options_.password);
    if (options_.expired) json << ",\"expired\":" << JsonText(*options_.expired);
    json << ",\"change_prompt\":" << JsonText(options_.changePrompt) << ",\"weak\":" << JsonList(options_.weak)
         << ",\"on_wrong\":" << JsonText(options_.onWrong) << ",\"max_repeats\":" << options_.maxRepeats
         << ",\"steps\":[";
    for (size_t i = 0; i < options_.steps.size(); ++i) json << (i ? "," : "") << Json(options_.steps[i]);
    json << "]}";
    return json.str();
  };
  return StartParamikoScript(process_, dir_, QVN_SOURCE_DIR "/tests/peers/paramiko_auth_server.py", "server.log",
                             configFor, &port_, error);
}

}  // namespace qvn::test
