#pragma once
// Ids of the property-grid items that the program's logic acts on. An id is
// also the string-table id of the item's caption.

#include <cstdint>

namespace qvn {

// Profile grid: local access point.
inline constexpr int32_t kItemLocalAccessPoint = 7010;
inline constexpr int32_t kItemBindAddress = 7011;
inline constexpr int32_t kItemLocalOptions = 7020;
inline constexpr int32_t kItemUseServerPresetPorts = 7021;
// Profile grid: gateway and SSH.
inline constexpr int32_t kItemRemoteGateway = 7050;
inline constexpr int32_t kItemGatewayAddress = 7051;
inline constexpr int32_t kItemGatewayPort = 5311;
inline constexpr int32_t kItemSsh = 5310;
inline constexpr int32_t kItemUserAuthMethods = 5331;
inline constexpr int32_t kItemKeyFiles = 5332;
inline constexpr int32_t kItemPublicKeyFile = 5333;
inline constexpr int32_t kItemHostBasedKeyFile = 5334;
inline constexpr int32_t kItemCiphers = 5335;
inline constexpr int32_t kItemMacs = 5336;
inline constexpr int32_t kItemKeyExchanges = 5337;
inline constexpr int32_t kItemHostKeyTypes = 5338;
inline constexpr int32_t kItemCompression = 5339;
inline constexpr int32_t kItemRemoteOptions = 6085;
inline constexpr int32_t kItemKeepAlive = 6088;
inline constexpr int32_t kItemKeepAliveEnable = 6083;
inline constexpr int32_t kItemKeepAliveIdleTime = 6081;
// Profile grid: automatic login.
inline constexpr int32_t kItemAutoLogin = 5700;
inline constexpr int32_t kItemAutoLoginEnable = 5701;
inline constexpr int32_t kItemAutoLoginUser = 5702;
inline constexpr int32_t kItemAutoLoginUserSend = 5704;
inline constexpr int32_t kItemAutoLoginPassword = 5705;
inline constexpr int32_t kItemAutoLoginPasswordSend = 5707;

// Options grid: cryptographic providers and proxy server.
inline constexpr int32_t kItemRngProvider = 5351;
inline constexpr int32_t kItemAesProvider = 5352;
inline constexpr int32_t kItemSha1Provider = 5353;
inline constexpr int32_t kItemProxyServer = 5390;
inline constexpr int32_t kItemProxyType = 5391;
inline constexpr int32_t kItemProxyAddress = 5392;
inline constexpr int32_t kItemProxyPort = 5393;
inline constexpr int32_t kItemProxyUserName = 5394;
inline constexpr int32_t kItemProxyPassword = 5395;
inline constexpr int32_t kItemProxyDirectAddresses = 5396;

// Port-mapping grid.
inline constexpr int32_t kItemPortMapping = 7030;
inline constexpr int32_t kItemPortType = 6630;
inline constexpr int32_t kItemLocalPort = 6631;
inline constexpr int32_t kItemDestination = 6625;
inline constexpr int32_t kItemDestinationAddress = 6633;
inline constexpr int32_t kItemDestinationPort = 6634;

// Texts shown as values.
inline constexpr uint32_t kTextNotUsed = 5021;   // "(Not Used)"
inline constexpr uint32_t kTextNone = 5022;      // "<none>"
inline constexpr uint32_t kTextBuiltIn = 5024;   // "*Built-In"

}  // namespace qvn
