#pragma once
// One line of a known-hosts file as the known-hosts dialog lists it: the
// host and port of its host token, the key's type text and its MD5
// fingerprint. "known_hosts2" lines are {host token, key type, Base64 key
// blob}; "known_hosts" (SSH1) lines are {host token, bits, e, n} in decimal.
// Lines that do not describe a key this way (comments, blank lines, other key
// types, damaged Base64) give no row; they stay in the file untouched.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvn {

enum KnownHostFileKind : int {
  kKnownHostsSsh1 = 1,  // "known_hosts"
  kKnownHostsSsh2 = 2,  // "known_hosts2"
};

inline constexpr int32_t kDefaultSshPort = 22;

struct KnownHostRow {
  KnownHostFileKind kind = kKnownHostsSsh2;
  // The file line exactly as read, without its line end: what Save looks
  // for when the row is deleted.
  std::string line;
  std::string host;  // UTF-8
  int32_t port = kDefaultSshPort;
  std::string type;         // "RSA / 2048 bits / SSH2"
  std::string fingerprint;  // 47 characters

  // The port column: empty for 22.
  std::string PortText() const;
};

// Splits a host token: "[" host "]:" port gives host and port (no ":" after
// the "]", or a port below 1, gives 22); any other token is the host, port 22.
void ParseKnownHostAddress(std::string_view token, std::string& host, int32_t& port);

// Fills row from one line of a file of the given kind (line without its
// line end). False when the line describes no key.
bool DescribeKnownHostLine(KnownHostFileKind kind, std::string_view line, KnownHostRow& row);

// The dialog's order: hosts that are IPv4 addresses first, by numeric value;
// then names, byte by byte; equal hosts by port.
bool KnownHostRowLess(const KnownHostRow& a, const KnownHostRow& b);

}  // namespace qvn
