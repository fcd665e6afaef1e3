#pragma once
// The proxy client toward the gateway: HTTP CONNECT, SOCKS 4, SOCKS 4a and
// SOCKS 5 with or without RFC 1929 user name and password. Each exchange
// returns true on success and otherwise leaves one of the messages below in
// the error text (logged by the caller as event 550).
//
// Every step waits at most ProxyWaits::stepMs for its reply, replies are
// read to their exact length however the proxy splits them, and a Stop (the
// socket's Shutdown or the stop event) ends any step at once.

#include <cstdint>

#include "foundation/byte_string.h"
#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/socket.h"
#include "ssh/session/proxy_settings.h"

namespace qvn {

inline constexpr char kProxyInvalidAddress[] = "Invalid proxy server address.";
inline constexpr char kProxyCannotConnect[] = "Cannot connect to proxy server.";
inline constexpr char kProxyRejected[] = "Proxy request rejected or failed.";
inline constexpr char kProxyUnrecognizable[] = "Unrecognizable response from proxy server.";
inline constexpr char kProxyAuthFailed[] = "Proxy username/password authentication failed.";
inline constexpr char kProxyInvalidDestination[] = "Invalid destination address.";
inline constexpr char kProxyHostTooLong[] =
    "Destination host name is too long for the SOCKS 5 proxy (more than 255 bytes).";
inline constexpr char kProxyCredentialsTooLong[] =
    "Proxy username or password is too long (more than 255 bytes).";

struct ProxyWaits {
  const PollEvent* stop = nullptr;  // set by Stop; ends name look-ups
  int64_t connectMs = 30000;        // TCP connect to the proxy
  int64_t stepMs = 60000;           // each request/reply step
};

// Resolves and connects to the proxy, then runs the exchange of its type.
// ipText receives the gateway address the log shows (SOCKS 4: the address
// resolved for the request; otherwise the host text).
bool ConnectThroughProxy(const char* gatewayHost, const IKwProxySettings& proxy,
                         SharedSocket& socket, int32_t gatewayPort, IKwByteString& ipText,
                         IKwByteString& errorText, const ProxyWaits& waits = {});

bool NegotiateHttpConnect(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                          IKwByteString& errorText, const ProxyWaits& waits = {});
// SOCKS 4 (resolveLocally: the gateway's address is sent, and kept in
// ipText) or 4a (a name goes in the name form).
bool NegotiateSocks4(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                     bool resolveLocally, IKwByteString& ipText, IKwByteString& errorText,
                     const ProxyWaits& waits = {});
bool NegotiateSocks5(SharedSocket& socket, const IKwProxySettings& proxy, const char* gatewayHost,
                     int32_t gatewayPort, IKwByteString& errorText, const ProxyWaits& waits = {});
bool AuthenticateSocks5UserPassword(SharedSocket& socket, const IKwProxySettings& proxy,
                                    IKwByteString& errorText, const ProxyWaits& waits = {});
bool RequestSocks5Connect(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                          IKwByteString& errorText, const ProxyWaits& waits = {});

}  // namespace qvn
