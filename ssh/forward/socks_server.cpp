#include "ssh/forward/socks_server.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "platform/reply_poller.h"
#include "platform/socket_io.h"

namespace qvn {

namespace {

constexpr uint8_t kSocks4Connect = 1;
constexpr uint8_t kSocks5Connect = 1;
constexpr uint8_t kSocks5NoAuthentication = 0;
constexpr uint8_t kSocks5NoAcceptableMethod = 0xFF;
constexpr uint8_t kAtypIPv4 = 1;
constexpr uint8_t kAtypDomain = 3;

// The request as it arrives, in one bounded buffer.
class RequestReader {
 public:
  RequestReader(SharedSocket& s, int64_t timeoutMs) : s_(s), timeoutMs_(timeoutMs) {}
  // Makes the first n bytes of the request available.
  bool Need(uint32_t n) {
    if (n > kSocksRequestLimit) return false;
    if (n <= have_) return true;
    IoResult got = ReceiveExactly(s_, bytes_ + have_, n - have_, Deadline::AfterMs(timeoutMs_));
    have_ += uint32_t(got.bytes);
    return got.ok();
  }
  uint8_t operator[](uint32_t i) const { return bytes_[i]; }
  const uint8_t* at(uint32_t i) const { return bytes_ + i; }
  uint32_t size() const { return have_; }

 private:
  SharedSocket& s_;
  int64_t timeoutMs_;
  uint8_t bytes_[kSocksRequestLimit];
  uint32_t have_ = 0;
};

std::string DottedAddress(const uint8_t* a) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return text;
}

// Reads on until the 0 byte that ends a text starting at `from`; its
// position goes to *end.
bool NeedTextEnd(RequestReader& r, uint32_t from, uint32_t* end) {
  for (uint32_t i = from;; ++i) {
    if (!r.Need(i + 1)) return false;
    if (r[i] == 0) {
      *end = i;
      return true;
    }
  }
}

}  // namespace

std::string_view SocksSuccessReply(int version) {
  static const char v4[8] = {0, 90, 0, 0, 0, 0, 0, 0};
  static const char v5[10] = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  if (version == 4) return std::string_view(v4, sizeof(v4));
  if (version == 5) return std::string_view(v5, sizeof(v5));
  return {};
}

void SendSocksFailure(SharedSocket& client, int version) {
  static const uint8_t v4[8] = {0, 91, 0, 0, 0, 0, 0, 0};
  static const uint8_t v5[10] = {5, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  if (version == 4) SendAll(client, v4, sizeof(v4), Deadline::AfterMs(kSocksReadTimeoutMs));
  if (version == 5) SendAll(client, v5, sizeof(v5), Deadline::AfterMs(kSocksReadTimeoutMs));
}

bool AnswerSocks5GreetingAtOnce(SharedSocket& client) {
  // Version, method count and up to 255 methods.
  uint8_t greeting[2 + 255];
  ssize_t n = ::recv(client.fd(), greeting, sizeof(greeting), MSG_PEEK | MSG_DONTWAIT);
  if (n < 2 || greeting[0] != 5 || greeting[1] == 0 || n < 2 + greeting[1]) return false;
  const size_t length = 2u + greeting[1];
  if (!std::memchr(greeting + 2, kSocks5NoAuthentication, greeting[1])) return false;
  const uint8_t choice[2] = {5, kSocks5NoAuthentication};
  // A fresh connection's empty send buffer takes the two bytes at once.
  ssize_t sent = ::send(client.fd(), choice, sizeof(choice), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent <= 0) return false;
  if (sent < ssize_t(sizeof(choice)) &&
      !SendAll(client, choice + sent, sizeof(choice) - size_t(sent), Deadline::AfterMs(kSocksReadTimeoutMs)).ok())
    return false;
  return ::recv(client.fd(), greeting, length, MSG_DONTWAIT) == ssize_t(length);
}

bool ReadSocksRequest(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs,
                      bool greetingAnswered) {
  request = IKwSocksRequest();
  if (greetingAnswered) {
    request.version = 5;
    return ReadSocks5Connect(client, request, readTimeoutMs);
  }
  uint8_t version = 0;
  if (!ReceiveExactly(client, &version, 1, Deadline::AfterMs(readTimeoutMs)).ok()) return false;
  if (version == 4) {
    request.version = 4;
    return ReadSocks4Request(client, request, readTimeoutMs);
  }
  if (version == 5) {
    request.version = 5;
    return ReadSocks5Request(client, request, readTimeoutMs);
  }
  return false;
}

// After the version byte: command, port, address, user id and 0, and for
// 4a (address 0.0.0.x, x not 0) the host name and 0.
bool ReadSocks4Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs) {
  RequestReader r(client, readTimeoutMs);
  if (!r.Need(1) || r[0] != kSocks4Connect) return false;
  uint32_t userEnd = 0;
  if (!r.Need(7) || !NeedTextEnd(r, 7, &userEnd)) return false;
  request.port = uint16_t((r[1] << 8) | r[2]);
  const uint8_t* address = r.at(3);
  if (address[0] == 0 && address[1] == 0 && address[2] == 0) {
    if (address[3] == 0) return false;
    uint32_t hostEnd = 0;
    if (!NeedTextEnd(r, userEnd + 1, &hostEnd) || hostEnd == userEnd + 1) return false;
    request.host.assign(reinterpret_cast<const char*>(r.at(userEnd + 1)), hostEnd - userEnd - 1);
  } else {
    request.host = DottedAddress(address);
  }
  return request.port != 0;
}

// After the version byte: the method list, our choice, then the request.
bool ReadSocks5Request(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs) {
  const Deadline replyDeadline = Deadline::AfterMs(readTimeoutMs);
  {
    RequestReader greeting(client, readTimeoutMs);
    if (!greeting.Need(1) || greeting[0] == 0 || !greeting.Need(1u + greeting[0])) return false;
    bool noAuthentication = false;
    for (uint32_t i = 1; i <= greeting[0]; ++i) noAuthentication |= greeting[i] == kSocks5NoAuthentication;
    const uint8_t choice[2] = {5, noAuthentication ? kSocks5NoAuthentication : kSocks5NoAcceptableMethod};
    if (!SendAll(client, choice, sizeof(choice), replyDeadline).ok() || !noAuthentication) return false;
  }
  // The client sends its request as soon as it has our choice.
  AwaitReadableBriefly(client);
  return ReadSocks5Connect(client, request, readTimeoutMs);
}

bool ReadSocks5Connect(SharedSocket& client, IKwSocksRequest& request, int64_t readTimeoutMs) {
  RequestReader r(client, readTimeoutMs);
  if (!r.Need(5) || r[0] != 5 || r[1] != kSocks5Connect) return false;
  uint32_t portAt = 0;
  if (r[3] == kAtypIPv4) {
    if (!r.Need(10)) return false;
    request.host = DottedAddress(r.at(4));
    portAt = 8;
  } else if (r[3] == kAtypDomain) {
    uint32_t length = r[4];
    if (length == 0 || !r.Need(7 + length)) return false;
    // The name goes on as a C string: one with a zero byte inside would
    // reach a different host than the one the client named.
    if (std::memchr(r.at(5), 0, length)) return false;
    request.host.assign(reinterpret_cast<const char*>(r.at(5)), length);
    portAt = 5 + length;
  } else {
    return false;  // IPv6 and unknown address types
  }
  request.port = uint16_t((r[portAt] << 8) | r[portAt + 1]);
  return request.port != 0;
}

}  // namespace qvn
