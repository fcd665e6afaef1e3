#pragma once
// IKwProxySettings: the proxy that sessions reach the gateway through, built
// by the options code and owned by the application; sessions only borrow it.
// Texts are 8-bit ANSI heap copies; the password is wiped when freed.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

inline constexpr int32_t kProxyHttp = 1;
inline constexpr int32_t kProxySocks4 = 2;
inline constexpr int32_t kProxySocks4a = 3;
inline constexpr int32_t kProxySocks5 = 4;
inline constexpr int32_t kProxySocks5UserPassword = 5;

struct IKwProxySettings {
  int32_t type = 0;  // kProxy*
  char* host = nullptr;
  int32_t port = 0;
  char* directList = nullptr;  // gateways reached without the proxy, or null
  char* userName = nullptr;
  char* password = nullptr;  // in clear while in memory

  IKwProxySettings() = default;
  ~IKwProxySettings() { Free(); }
  IKwProxySettings(const IKwProxySettings&) = delete;
  IKwProxySettings& operator=(const IKwProxySettings&) = delete;

  // Frees the old texts and stores copies: the host whenever it is given,
  // the other three only when non-empty (empty ones stay null).
  void Set(const char* newHost, int32_t newType, int32_t newPort, const char* newDirectList,
           const char* newUserName, const char* newPassword);
  void Free();
};

// The log line naming the proxy: "Using%s proxy server at %s (PORT: %u)."
void FormatProxyUsageText(const IKwProxySettings& proxy, IKwByteString& out);

// True when the gateway host is listed in the direct-connection list.
bool MatchProxyBypass(const IKwProxySettings& proxy, const char* gatewayHost);

}  // namespace qvn
