// HTTP CONNECT toward the gateway. The response is read one byte at a time
// so that nothing of the gateway's own first bytes is consumed, and every
// line is bounded: a proxy cannot make us read without end.

#include <string>

#include "platform/socket_io.h"
#include "ssh/link/proxy_client.h"

namespace qvn {
namespace {

constexpr size_t kMaxLineBytes = 8192;       // one status or header line
constexpr size_t kMaxResponseBytes = 65536;  // status line and all headers

bool Fail(IKwByteString& errorText, const char* message) {
  errorText.Empty();
  errorText.Append(message);
  return false;
}

}  // namespace

bool NegotiateHttpConnect(SharedSocket& socket, const char* gatewayHost, int32_t gatewayPort,
                          IKwByteString& errorText, const ProxyWaits& waits) {
  errorText.Empty();
  const std::string target = std::string(gatewayHost ? gatewayHost : "") + ":" +
                             std::to_string(gatewayPort);
  const std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
  Deadline deadline = Deadline::AfterMs(waits.stepMs);
  if (!SendAll(socket, request.data(), request.size(), deadline).ok()) {
    return Fail(errorText, kProxyUnrecognizable);
  }

  // The status line, with control and non-ASCII bytes dropped.
  std::string status;
  size_t total = 0, lineBytes = 0;
  char c = 0;
  for (;;) {
    if (!ReceiveExactly(socket, &c, 1, deadline).ok()) return Fail(errorText, kProxyUnrecognizable);
    if (++total > kMaxResponseBytes || ++lineBytes > kMaxLineBytes) {
      return Fail(errorText, kProxyUnrecognizable);
    }
    if (c == '\n') break;
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x80) status += c;
  }
  if (status.size() <= 5 || status.compare(0, 5, "HTTP/") != 0) {
    return Fail(errorText, kProxyUnrecognizable);
  }
  size_t blank = status.find(' ', 5);
  if (blank == std::string::npos) return Fail(errorText, kProxyUnrecognizable);
  size_t code = status.find_first_not_of(' ', blank);
  if (code == std::string::npos) return Fail(errorText, kProxyUnrecognizable);
  const char first = status[code];

  // Header lines up to the first empty one (no printable byte since the
  // previous LF; CR and other bytes do not count).
  bool printable = false;
  lineBytes = 0;
  for (;;) {
    if (!ReceiveExactly(socket, &c, 1, deadline).ok()) return Fail(errorText, kProxyUnrecognizable);
    if (++total > kMaxResponseBytes || ++lineBytes > kMaxLineBytes) {
      return Fail(errorText, kProxyUnrecognizable);
    }
    if (c == '\n') {
      if (!printable) break;
      printable = false;
      lineBytes = 0;
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x80) printable = true;
  }
  if (first != '2') return Fail(errorText, kProxyRejected);
  return true;
}

}  // namespace qvn
