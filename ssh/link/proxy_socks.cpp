// SOCKS 4, 4a and 5 (RFC 1928, RFC 1929) toward the gateway. Replies of a
// fixed size are read to their full length before the step's deadline;
// lengths that do not fit the protocol's one-byte fields are refused before
// anything is sent.

#include <netinet/in.h>

#include <cstring>
#include <string>

#include "platform/name_resolver.h"
#include "platform/secure_wipe.h"
#include "platform/socket_io.h"
#include "ssh/link/proxy_client.h"

namespace qvn {
namespace {

constexpr size_t kMaxSocks5Field = 255;

bool Fail(IKwByteString& errorText, const char* message) {
  errorText.Empty();
  errorText.Append(message);
  return false;
}

bool Send(SharedSocket& socket, const std::string& bytes, Deadline deadline) {
  return SendAll(socket, bytes.data(), bytes.size(), deadline).ok();
}

bool Receive(SharedSocket& socket, uint8_t* buffer, size_t n, Deadline deadline) {
  return ReceiveExactly(socket, buffer, n, deadline).ok();
}

// High byte first, as the protocol wants: 8080 is 0x1F90 and goes out as 1F 90. Only the low 16
// bits are kept, so the port must be in range beforehand.
void AppendPort(std::string& out, int32_t port) {
  out += static_cast<char>((port >> 8) & 0xFF);
  out += static_cast<char>(port & 0xFF);
}

// A null text counts as empty, so optional credentials need no check of their own.
size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

// Builds one request and reads one eight-byte reply. With resolveLocally the proxy gets an address
// and ipText is filled; otherwise a host name travels in the request for the proxy to resolve, and
// ipText is left alone.
bool NegotiateSocks4(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                     bool resolveLocally, IKwByteString& ipText, IKwByteString& errorText,
                     const ProxyWaits& waits) {
  errorText.Empty();
  const char* host = gatewayHost ? gatewayHost : "";
  uint32_t address = 0;
  bool dotted = ParseIPv4Address(host, &address);
  bool nameForm = false;
  if (resolveLocally) {
    if (!dotted) {
      ResolveStatus st = ResolveHostIPv4(host, waits.stop, &address);
      // A stop is no error: errorText stays empty.
      if (st == ResolveStatus::kStopped) return false;
      if (st != ResolveStatus::kFound) return Fail(errorText, kProxyInvalidDestination);
    }
    if (address == 0) return Fail(errorText, kProxyInvalidDestination);
    ipText.Empty();
    ipText.Append(FormatIPv4Address(address).c_str());
  } else {
    nameForm = !dotted || address == 0;
  }

  std::string request;
  request += '\x04';
  request += '\x01';
  AppendPort(request, gatewayPort);
  if (nameForm) {
    request.append("\x00\x00\x00\x01", 4);
  } else {
    request.append(reinterpret_cast<const char*>(&address), 4);  // network order already
  }
  request += '\0';  // empty user id
  if (nameForm) {
    request += host;
    request += '\0';
  }
  // One deadline covers both the send and the reply.
  Deadline deadline = Deadline::AfterMs(waits.stepMs);
  if (!Send(socket, request, deadline)) return Fail(errorText, kProxyUnrecognizable);
  uint8_t reply[8];
  if (!Receive(socket, reply, sizeof(reply), deadline)) return Fail(errorText, kProxyUnrecognizable);
  // The reply's first byte is 0, not the version 4 of the request; in the second, 90 means
  // granted.
  if (reply[0] != 0) return Fail(errorText, kProxyUnrecognizable);
  if (reply[1] != 90) return Fail(errorText, kProxyRejected);
  return true;
}

bool NegotiateSocks5(SharedSocket& socket, const IKwProxySettings& proxy, const char* gatewayHost,
                     int32_t gatewayPort, IKwByteString& errorText, const ProxyWaits& waits) {
  errorText.Empty();
  // The user name alone decides whether a login is offered: with a null or empty one the password
  // is never sent, whatever proxy.type says.
  const bool offerUserPassword = proxy.userName && *proxy.userName;
  if (Length(proxy.userName) > kMaxSocks5Field || Length(proxy.password) > kMaxSocks5Field) {
    return Fail(errorText, kProxyCredentialsTooLong);
  }
  uint32_t address = 0;
  // The host is checked here as well as in RequestSocks5Connect, so a bad one fails before the
  // greeting and any credentials go out.
  if (ParseIPv4Address(gatewayHost, &address)) {
    if (address == 0) return Fail(errorText, kProxyInvalidDestination);
  } else if (Length(gatewayHost) > kMaxSocks5Field) {
    return Fail(errorText, kProxyHostTooLong);
  }
  // Version, number of methods, then the methods: 0 for no login, 2 for user name and password.
  // The lengths are explicit because the literals contain NUL bytes.
  std::string greeting = offerUserPassword ? std::string("\x05\x02\x00\x02", 4)
                                           : std::string("\x05\x01\x00", 3);
  Deadline deadline = Deadline::AfterMs(waits.stepMs);
  if (!Send(socket, greeting, deadline)) return Fail(errorText, kProxyUnrecognizable);
  uint8_t reply[2];
  if (!Receive(socket, reply, sizeof(reply), deadline) || reply[0] != 5) {
    return Fail(errorText, kProxyUnrecognizable);
  }
  if (reply[1] == 2) {
    // The proxy may only choose a method from the greeting.
    if (!offerUserPassword) return Fail(errorText, kProxyUnrecognizable);
    // The login sets its own error text. It and the connect request each start a new deadline, so
    // the whole exchange can take up to three times stepMs.
    if (!AuthenticateSocks5UserPassword(socket, proxy, errorText, waits)) return false;
  } else if (reply[1] != 0) {
    // This includes 0xFF, the answer of a proxy that accepts none of the offered methods.
    return Fail(errorText, kProxyRejected);
  }
  return RequestSocks5Connect(socket, gatewayHost, gatewayPort, errorText, waits);
}

bool AuthenticateSocks5UserPassword(SharedSocket& socket, const IKwProxySettings& proxy,
                                    IKwByteString& errorText, const ProxyWaits& waits) {
  errorText.Empty();
  const size_t userLength = Length(proxy.userName);
  const size_t passwordLength = Length(proxy.password);
  // Each length must fit one byte: 256 would be sent as 0 and the proxy would misread all that
  // follows. Direct callers get the same check as NegotiateSocks5 makes.
  if (userLength > kMaxSocks5Field || passwordLength > kMaxSocks5Field) {
    return Fail(errorText, kProxyCredentialsTooLong);
  }
  std::string request;
  request += '\x01';
  request += static_cast<char>(userLength);
  if (userLength) request.append(proxy.userName, userLength);
  request += static_cast<char>(passwordLength);
  if (passwordLength) request.append(proxy.password, passwordLength);
  Deadline deadline = Deadline::AfterMs(waits.stepMs);
  bool sent = Send(socket, request, deadline);
  // Wiped before the result of the send is looked at, so a failed send leaves by the same path.
  SecureWipe(request.data(), request.size());  // it holds the password in clear
  if (!sent) return Fail(errorText, kProxyUnrecognizable);
  uint8_t reply[2];
  // The status is needed here, not just success: a time-out is reported as unrecognizable, while
  // other receive failures, such as a closed connection, count as a rejection.
  IoResult got = ReceiveExactly(socket, reply, sizeof(reply), deadline);
  if (got.status == IoStatus::kTimedOut) return Fail(errorText, kProxyUnrecognizable);
  // The login exchange has its own version number, 1 rather than 5.
  if (!got.ok() || reply[0] != 1) return Fail(errorText, kProxyRejected);
  if (reply[1] != 0) return Fail(errorText, kProxyAuthFailed);
  return true;
}

bool RequestSocks5Connect(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                          IKwByteString& errorText, const ProxyWaits& waits) {
  errorText.Empty();
  const char* host = gatewayHost ? gatewayHost : "";
  std::string request("\x05\x01\x00", 3);
  uint32_t address = 0;
  if (ParseIPv4Address(host, &address)) {
    if (address == 0) return Fail(errorText, kProxyInvalidDestination);
    request += '\x01';
    request.append(reinterpret_cast<const char*>(&address), 4);
  } else {
    size_t n = std::strlen(host);
    if (n > kMaxSocks5Field) return Fail(errorText, kProxyHostTooLong);
    request += '\x03';
    // The name goes with a length byte and no terminator: "example.com" becomes 03 0B and its
    // eleven letters.
    request += static_cast<char>(n);
    request += host;
  }
  AppendPort(request, gatewayPort);
  Deadline deadline = Deadline::AfterMs(waits.stepMs);
  if (!Send(socket, request, deadline)) return Fail(errorText, kProxyUnrecognizable);

  // Four fixed bytes and the first byte of the address, which for a name is its length; together
  // they tell how much is still to come.
  uint8_t head[5];
  if (!Receive(socket, head, sizeof(head), deadline)) return Fail(errorText, kProxyUnrecognizable);
  size_t rest = 0;
  switch (head[3]) {
    case 1: rest = 5; break;  // 3 more address bytes and the port
    case 3:
      if (head[4] == 0) return Fail(errorText, kProxyUnrecognizable);
      // The name and two port bytes: a length of 11 leaves 13 to read.
      rest = static_cast<size_t>(head[4]) + 2;
      break;
    case 4: rest = 17; break;  // 15 more address bytes and the port
    default: return Fail(errorText, kProxyUnrecognizable);
  }
  // Room for the longest rest, a 255-byte name and the port.
  uint8_t tail[257];
  // The bound address is not used, but it must be read off the socket, or its bytes would be taken
  // for the gateway's first data.
  if (!Receive(socket, tail, rest, deadline)) return Fail(errorText, kProxyUnrecognizable);
  if (head[0] != 5 || head[1] != 0) return Fail(errorText, kProxyRejected);
  return true;
}

}  // namespace qvn
