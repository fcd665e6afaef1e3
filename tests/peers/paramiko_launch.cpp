/*
 * Builds JSON text, makes host keys and starts a server script on a port that was free a moment
 * ago. Another process can take that port before the script binds it, so the start is a loop
 * around choosing a port, writing the config and watching the log.
 */
#include "peers/paramiko_launch.h"

#include "support/free_port.h"

namespace qvn::test {

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Quotes and backslashes get a backslash in front, so C:\x is written as C:\\x.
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

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonText(items[i]);
  return out + "]";
}

bool MakePemKey(const std::string& type, const std::string& path) {
  std::vector<std::string> argv = {"/usr/bin/ssh-keygen", "-q", "-t", type, "-m", "PEM", "-N", "", "-f", path};
  // The size is given for "rsa" alone; other types keep ssh-keygen's default.
  if (type == "rsa") argv.insert(argv.end(), {"-b", "2048"});
  return RunCommand(argv) == 0;
}

bool StartParamikoScript(PeerProcess& process, const TempDir& dir, const std::string& script,
                         const std::string& logName,
                         const std::function<std::string(int port)>& configFor, int* port, std::string* error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    *port = FreeTcpPort();
    std::string config = dir.write("config.json", configFor(*port));
    if (!process.Start({"/usr/bin/python3", script, config}, dir.file(logName))) {
      if (error) *error = "cannot start /usr/bin/python3";
      return false;
    }
    if (process.WaitForLog("listening on " + std::to_string(*port), 20000)) return true;
    std::string log = process.Log();
    process.Stop();
    // Only a failed bind is worth another port. Any other failure would repeat, so it ends the
    // loop at once with the log as the error.
    if (log.find("cannot bind") == std::string::npos) {
      if (error) *error = "paramiko server did not start: " + log;
      return false;
    }
  }
  if (error) *error = "paramiko server found no free port: " + process.Log();
  return false;
}

}  // namespace qvn::test
