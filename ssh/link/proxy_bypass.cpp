// The direct-connection list: entries separated by ',' or by any byte
// 0x01-0x20 or 0x80-0xFF, each compared with the gateway host from the
// right. A '*' with no '.' to its left matches whatever is left of the host
// (so a lone "*" matches every host); otherwise it stands for one label.
// Host names are compared without regard to ASCII case, as DNS does.

#include <cstring>

#include "ssh/session/proxy_settings.h"

namespace qvn {
namespace {

bool IsSeparator(unsigned char c) { return c == ',' || (c >= 0x01 && c <= 0x20) || c >= 0x80; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchEntry(const char* entry, size_t entryLength, const char* host, size_t hostLength) {
  size_t i = entryLength;  // entry bytes not compared yet
  size_t j = hostLength;   // host bytes not compared yet
  for (;;) {
    if (i == 0) return j == 0;
    char c = entry[i - 1];
    if (c == '*') {
      size_t k = i - 1;
      while (k > 0 && entry[k - 1] != '.') --k;
      if (k == 0) return true;
      i = k;  // entry[i - 1] is the '.' left of the '*'
      size_t p = j;
      while (p > 0 && host[p - 1] != '.') --p;
      if (p == 0) return false;  // no label boundary left in the host
      j = p;
      continue;
    }
    if (j == 0 || Lower(c) != Lower(host[j - 1])) return false;
    --i;
    --j;
  }
}

}  // namespace

bool MatchProxyBypass(const IKwProxySettings& proxy, const char* gatewayHost) {
  if (!proxy.directList || !*proxy.directList || !gatewayHost || !*gatewayHost) return false;
  const size_t hostLength = std::strlen(gatewayHost);
  const char* p = proxy.directList;
  while (*p) {
    while (*p && IsSeparator(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    while (*p && !IsSeparator(static_cast<unsigned char>(*p))) ++p;
    if (p > start && MatchEntry(start, static_cast<size_t>(p - start), gatewayHost, hostLength)) {
      return true;
    }
  }
  return false;
}

}  // namespace qvn
