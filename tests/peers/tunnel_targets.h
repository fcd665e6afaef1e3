#pragma once
// Destinations behind the tunnel for forwarding tests (with the echo
// server of echo_server.h): an HTTP server over a folder for curl, on a
// free 127.0.0.1 port, and the SHA-256 that transfers are checked with.

#include <string>

#include "peers/peer_process.h"
#include "support/temp_dir.h"

namespace qvn::test {

class HttpFileServer {
 public:
  // Serves the files of a folder of its own; add them before Start.
  HttpFileServer() = default;
  std::string AddFile(const std::string& name, const std::string& bytes) { return dir_.write("www/" + name, bytes); }
  bool Start(std::string* error = nullptr);
  int port() const { return port_; }
  std::string Log() const { return process_.Log(); }

 private:
  TempDir dir_;
  PeerProcess process_;
  int port_ = 0;
};

// Hex SHA-256 of bytes.
std::string Sha256Hex(const std::string& bytes);

}  // namespace qvn::test
