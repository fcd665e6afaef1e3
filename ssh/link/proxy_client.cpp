/*
 * Opens the way to the gateway in two stages: a TCP connection to the proxy, then the exchange for
 * its type on the same socket. Bad proxy settings are refused before connecting. A stop during the
 * look-up or the connect returns false with errorText empty, which sets it apart from a failure.
 */
#include "ssh/link/proxy_client.h"

#include <netinet/in.h>

#include <cstring>

#include "platform/name_resolver.h"
#include "platform/socket_io.h"

namespace qvn {
namespace {

bool Fail(IKwByteString& errorText, const char* message) {
  errorText.Empty();
  errorText.Append(message);
  return false;
}

bool ValidPort(int32_t port) { return port > 0 && port <= 65535; }

}  // namespace

bool ConnectThroughProxy(const char* gatewayHost, const IKwProxySettings& proxy,
                         SharedSocket& socket, int32_t gatewayPort, IKwByteString& ipText,
                         IKwByteString& errorText, const ProxyWaits& waits) {
  errorText.Empty();
  uint32_t address = 0;
  if (!proxy.host || !ValidPort(proxy.port)) return Fail(errorText, kProxyInvalidAddress);
  // A dotted address needs no look-up; other text goes to the resolver, which the stop event can
  // end.
  if (!ParseIPv4Address(proxy.host, &address)) {
    ResolveStatus st = ResolveHostIPv4(proxy.host, waits.stop, &address);
    if (st == ResolveStatus::kStopped) return false;
    if (st != ResolveStatus::kFound) return Fail(errorText, kProxyInvalidAddress);
  }
  if (address == 0) return Fail(errorText, kProxyInvalidAddress);
  // This range check lets the switch below treat every type it does not name as SOCKS 5.
  if (proxy.type < kProxyHttp || proxy.type > kProxySocks5UserPassword) {
    return Fail(errorText, kProxyCannotConnect);
  }

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = address;
  target.sin_port = htons(static_cast<uint16_t>(proxy.port));
  IoStatus connected = ConnectSocket(socket, target, Deadline::AfterMs(waits.connectMs));
  if (connected == IoStatus::kStopped) return false;
  if (connected != IoStatus::kOk) return Fail(errorText, kProxyCannotConnect);
  // Checked after connecting, so an unreachable proxy is reported ahead of a bad gateway port.
  if (!ValidPort(gatewayPort)) return Fail(errorText, kProxyInvalidDestination);

  switch (proxy.type) {
    case kProxyHttp:
      return NegotiateHttpConnect(socket, gatewayHost, gatewayPort, errorText, waits);
    case kProxySocks4:
      return NegotiateSocks4(socket, gatewayHost, gatewayPort, true, ipText, errorText, waits);
    case kProxySocks4a:
      return NegotiateSocks4(socket, gatewayHost, gatewayPort, false, ipText, errorText, waits);
    default:
      return NegotiateSocks5(socket, proxy, gatewayHost, gatewayPort, errorText, waits);
  }
}

}  // namespace qvn
