/*
 * Starts Python's file server on a free loopback port and turns bytes into a SHA-256 text, so that
 * transfers can be compared as strings.
 */
#include "peers/tunnel_targets.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <sys/socket.h>

#include <cstdio>

#include "platform/socket_io.h"
#include "support/free_port.h"

namespace qvn::test {

bool HttpFileServer::Start(std::string* error) {
  dir_.write("www/.keep", "");
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeTcpPort();
    if (!process_.Start({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                         dir_.file("www"), std::to_string(port_)},
                        dir_.file("http.log"))) {
      break;
    }
    // A server that does not listen within 10 seconds is stopped, and the next of the five
    // attempts asks for a new port.
    if (WaitUntilListening(port_, 10000)) return true;
    process_.Stop();
  }
  if (error) *error = "the HTTP server did not start: " + process_.Log();
  return false;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < n; ++i) {
    // Two digits and the terminator; %02x keeps the leading zero, so 0x0a gives "0a".
    std::snprintf(two, sizeof(two), "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

}  // namespace qvn::test
