#pragma once
// The options file "options.inx" (root "QuorvaneOptions") of the settings
// folder: the Login Agent switch, the proxy server and the cryptographic
// engine. A missing, unreadable or foreign file gives the defaults: Login
// Agent on, no proxy, every cryptographic service built in.

#include <cstdint>
#include <memory>

#include "foundation/app_settings.h"
#include "foundation/xml_node.h"
#include "ssh/session/proxy_settings.h"

namespace qvn {

inline constexpr uint32_t kOptionLoginAgent = 0x1;  // bit 0 of optionFlags

struct IKwAppOptions {
  // None = direct connection. Each session shares the record it was
  // started with; loading the options again makes a new one.
  std::shared_ptr<IKwProxySettings> proxySettings;
  uint32_t optionFlags = 0;
};

// The proxy of a "ProxyServer" element: none unless "Type" is 1 to 5, the
// "Address" is not empty and the "Port" is above 0.
std::unique_ptr<IKwProxySettings> LoadProxyOptions(const IKwXmlNode* proxyServer);

// Reads the options file of the settings' current home folder into options
// and re-applies the cryptographic engine (owner: the window of its box).
void LoadAppOptions(const CAppSettings& settings, IKwAppOptions& options, void* owner);

}  // namespace qvn
