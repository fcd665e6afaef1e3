#pragma once
// The local SOCKS server of a dynamic mapping: reads a SOCKS 4, 4a or 5
// CONNECT request from a local client and names its destination. Only "no
// authentication" is offered for SOCKS 5: the server has no credentials to
// check. Every read waits at most the given time, the request may not pass
// 1024 bytes, and nothing past the request is read, so bytes a client sends
// early stay for the relay.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/socket.h"
#include "ssh/connection/ssh2_channel_constants.h"

namespace qvn {

struct IKwSocksRequest {
  std::string host;  // dotted IPv4 address or host name
  uint16_t port = 0;
  int version = 0;  // 4 (also 4a) or 5; 0 when the first byte was neither
};

// The replies once the gateway has answered. The success reply's bytes
// (empty for an unknown version) go out from the session thread as it
// handles the confirmation, so that they precede the destination's first
// bytes; the failure is sent by the connection's thread.
std::string_view SocksSuccessReply(int version);
void SendSocksFailure(SharedSocket& client, int version);

// Without waiting: when a whole SOCKS 5 greeting offering "no
// authentication" has arrived, takes it and answers it (true). Otherwise
// (nothing yet, part of one, another version, no acceptable method)
// nothing is read or sent and ReadSocksRequest does it all. The accept
// thread uses it, so the client's next step overlaps the hand-over to the
// connection's thread.
bool AnswerSocks5GreetingAtOnce(SharedSocket& client);

// `greetingAnswered`: AnswerSocks5GreetingAtOnce took the greeting; only
// the SOCKS 5 request follows.
bool ReadSocksRequest(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs = kSocksReadTimeoutMs,
                      bool greetingAnswered = false);
bool ReadSocks4Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs);
// After the version byte: the greeting, our choice, then the request.
bool ReadSocks5Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs);
// The request after the greeting: {5, CONNECT, 0, address type, ...}.
bool ReadSocks5Connect(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs);

}  // namespace qvn
