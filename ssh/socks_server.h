#pragma once
// The local SOCKS server of a dynamic mapping: reads a SOCKS 4, 4a or 5
// CONNECT request from a local client and names its destination. Only "no
// authentication" is offered for SOCKS 5: the server has no credentials to
// check. Every read waits at most the given time, the request may not pass
// 1024 bytes, and nothing past the request is read, so bytes a client sends
// early stay for the relay.

#include <cstdint>
#include <string>

#include "platform/socket.h"
#include "ssh/ssh2_channel_constants.h"

namespace qvn {

struct IKwSocksRequest {
  std::string host;  // dotted IPv4 address or host name
  uint16_t port = 0;
  int version = 0;  // 4 (also 4a) or 5; 0 when the first byte was neither
};

// The replies the server sends once the gateway has answered.
void SendSocksSuccess(SharedSocket& client, int version);
void SendSocksFailure(SharedSocket& client, int version);

bool ReadSocksRequest(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs = kSocksReadTimeoutMs);
bool ReadSocks4Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs);
bool ReadSocks5Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs);

}  // namespace qvn
