/*
 * Stores a proxy's settings as owned heap copies and formats the log line about it. Set goes
 * through Free first, so the old texts are released, with user name and password wiped, before new
 * ones are stored.
 */
#include "ssh/session/proxy_settings.h"

#include <cstdio>
#include <cstring>

#include "platform/secure_wipe.h"

namespace qvn {
namespace {

char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

void FreeText(char*& text, bool wipe) {
  if (!text) return;
  // The wipe has to precede the delete; it covers the characters up to the terminator.
  if (wipe) SecureWipe(text, std::strlen(text));
  delete[] text;
  text = nullptr;
}

}  // namespace

void IKwProxySettings::Free() {
  FreeText(host, false);
  FreeText(directList, false);
  FreeText(userName, true);
  FreeText(password, true);
}

void IKwProxySettings::Set(const char* newHost, int32_t newType, int32_t newPort,
                           const char* newDirectList, const char* newUserName,
                           const char* newPassword) {
  // Frees before copying, so the arguments must not point to this object's own texts.
  Free();
  type = newType;
  port = newPort;
  if (newHost) host = CopyText(newHost);
  if (newDirectList && *newDirectList) directList = CopyText(newDirectList);
  if (newUserName && *newUserName) userName = CopyText(newUserName);
  if (newPassword && *newPassword) password = CopyText(newPassword);
}

void FormatProxyUsageText(const IKwProxySettings& proxy, IKwByteString& out) {
  const char* kind = "";
  switch (proxy.type) {
    case kProxyHttp: kind = " HTTP"; break;
    case kProxySocks4: kind = " SOCKS/4"; break;
    case kProxySocks4a: kind = " SOCKS/4a"; break;
    case kProxySocks5:
    case kProxySocks5UserPassword: kind = " SOCKS/5"; break;
    default: break;
  }
  const char* host = proxy.host ? proxy.host : "";
  // Besides the host the line needs at most 52 bytes: 41 for the fixed words with the longest
  // kind, 10 for the port's digits and 1 for the terminator.
  size_t size = std::strlen(host) + 64;
  char* text = new char[size];
  std::snprintf(text, size, "Using%s proxy server at %s (PORT: %u).", kind, host,
                static_cast<unsigned>(proxy.port));
  out.Empty();
  out.Append(text);
  delete[] text;
}

}  // namespace qvn
