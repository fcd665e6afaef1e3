#pragma once
// Destinations behind the tunnel for forwarding tests (with the echo
// server of echo_server.h): an HTTP server over a folder for curl, on a
// free 127.0.0.1 port, and the SHA-256 that transfers are checked with.

#include <string>

#include "peers/port_peer.h"

namespace qvn::test {

class HttpFileServer : public PortPeer {
 public:
  // Serves the files of a folder of its own; add them before Start.
  HttpFileServer() = default;
  std::string AddFile(const std::string& name, const std::string& bytes) { return dir_.write("www/" + name, bytes); }
  bool Start(std::string* error = nullptr);
};

// Hex SHA-256 of bytes.
std::string Sha256Hex(const std::string& bytes);

}  // namespace qvn::test
