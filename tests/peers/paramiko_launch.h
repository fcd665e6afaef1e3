#pragma once
// What the paramiko peers (paramiko_peer.h, paramiko_auth_peer.h) share to
// start their server scripts: JSON text for the script's config file, host
// keys in the PEM form paramiko reads, and a start on a free port that
// tries another one when the port was taken meanwhile.

#include <functional>
#include <string>
#include <vector>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

// A JSON string literal of s.
std::string JsonText(const std::string& s);
// A JSON list of string literals.
std::string JsonList(const std::vector<std::string>& items);

// ssh-keygen in the traditional PEM form, which every paramiko reads (2048
// bits for "rsa"); true on success.
bool MakePemKey(const std::string& type, const std::string& path);

// Writes dir/config.json from configFor(port) for a free port, starts
// `/usr/bin/python3 script config.json` with its output in dir/logName and
// waits until the script logs "listening on PORT"; up to five ports when
// the script logs "cannot bind". True with *port set once it listens.
bool StartParamikoScript(PeerProcess& process, const TempDir& dir, const std::string& script,
                         const std::string& logName,
                         const std::function<std::string(int port)>& configFor, int* port, std::string* error);

}  // namespace qvn::test
