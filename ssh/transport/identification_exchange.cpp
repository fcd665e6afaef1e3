/*
 * Reads the server's identification line, picks SSH1 or SSH2 from its version and the configured
 * mode, then answers with our line. The server's line has to come first because the version we
 * announce depends on it. Both lines are kept in params for later use, protocolMode is overwritten
 * with the outcome, and one deadline covers reading and sending.
 */
#include "ssh/transport/identification_exchange.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/socket_io.h"
#include "ssh/session/client_version.h"
#include "ssh/codec/decimal_prefix.h"

namespace qvn {
namespace {

// Longest server line accepted, counted before its LF.
constexpr size_t kMaxServerLine = 255;
constexpr size_t kMaxClientLine = 256;  // with its line end

}  // namespace

// The outputs are written only on success. "SSH-1.99-x" gives 1 and 99; "SSH-2." passes with minor
// 0, since the text may end after the separator.
bool ParseProtocolVersion(const char* line, size_t length, uint64_t* major, uint64_t* minor) {
  if (length < 4 || std::memcmp(line, "SSH-", 4) != 0) return false;
  // The number reader works on terminated text; the line is not.
  std::string text(line + 4, length - 4);
  const char* start = text.c_str();
  uint64_t ma = 0, mi = 0;
  const char* p = ParseDecimalPrefix(start, &ma);
  if (!p || p == start) return false;  // 1 to 15 digits
  if (*p == 0 || ma == 0) return false;  // the major must be followed by something
  ++p;                                    // the separator, normally '.'
  if (*p) {
    const char* q = ParseDecimalPrefix(p, &mi);
    if (!q || q == p) return false;
  }
  *major = ma;
  *minor = mi;
  return true;
}

bool ExchangeIdentification(IKwConnectionParams& params, IKwSessionSettings& settings,
                            SharedSocket& socket, Deadline deadline) {
  params.V_S.Empty();
  params.V_C.Empty();
  if (!params.clientId || !*params.clientId) return false;

  std::string line;
  for (;;) {
    char c = 0;
    if (!ReceiveExactly(socket, &c, 1, deadline).ok()) return false;
    if (c == '\n') break;
    line += c;
    // No other line may come before the identification line.
    if (line.size() <= 4 && std::memcmp(line.data(), "SSH-", line.size()) != 0) return false;
    if (line.size() > kMaxServerLine) return false;
  }
  // The count still includes a CR, so "SSH-2." with CR LF just reaches 7.
  if (line.size() < 7) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  params.V_S.Assign(line.data(), static_cast<int32_t>(line.size()));

  uint64_t major = 0, minor = 0;
  if (!ParseProtocolVersion(line.data(), line.size(), &major, &minor)) return false;

  // By convention 1.99 announces a server that speaks both versions, so 1.5 gives true here while
  // 1.99 and 2.0 give false.
  const bool serverIsSsh1Only = major == 1 && minor < 99;
  const char* refused = nullptr;
  bool ssh1 = false;
  switch (settings.protocolMode) {
    case kProtocolSsh2OrSsh1:
      ssh1 = serverIsSsh1Only;
      break;
    case kProtocolSsh1Only:
      // A 1.99 server passes, as its major is 1; 2.0 is refused.
      if (major >= 2) refused = "SSH1";
      ssh1 = true;
      break;
    default:
      if (serverIsSsh1Only) refused = "SSH2";
      break;
  }
  if (refused) {
    char text[256];
    std::snprintf(text, sizeof(text), "Server does not seem to support %s protocol. (Server Response: %s)",
                  refused, params.V_S.GetString());
    params.Notify(kEventError, reinterpret_cast<intptr_t>(text));
    return false;
  }
  settings.protocolMode = ssh1 ? kProtocolSsh1Only : kProtocolSsh2Only;

  std::string ours = ssh1 ? "SSH-1.5-" : "SSH-2.0-";
  ours += params.clientId;
  ours += kLibraryVersionSuffix;
  const char* lineEnd = ssh1 ? "\n" : "\r\n";
  if (ours.size() + std::strlen(lineEnd) > kMaxClientLine) return false;
  // Stored before the line end is added, because the SSH2 exchange hash covers the line without CR
  // LF.
  params.V_C.Assign(ours.data(), static_cast<int32_t>(ours.size()));
  ours += lineEnd;
  return SendAll(socket, ours.data(), ours.size(), deadline).ok();
}

}  // namespace qvn
