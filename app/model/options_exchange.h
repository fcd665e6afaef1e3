#pragma once
// The Options dialog's grid and its exchange with "options.inx": the rows
// of the grid, and the values of the proxy server and the cryptographic
// engine moved between the grid items and the file's elements in either
// direction.

#include <cstdint>

#include "app/model/grid_item.h"
#include "foundation/xml_node.h"

namespace qvn {

inline constexpr int32_t kItemApplication = 7100;
inline constexpr int32_t kItemHomeFolder = 7101;
inline constexpr int32_t kItemCryptoEngine = 5350;
inline constexpr int32_t kItemSilentFallback = 5354;

// The button ids of the home folder item: browse for a folder, show it.
inline constexpr int32_t kBrowseHomeFolderButton = 760;
inline constexpr int32_t kShowHomeFolderButton = 761;

extern const GridRow kOptionsGridRows[16];
inline constexpr int32_t kOptionsGridRowCount = 16;

// "ProxyServer" and "CryptographicEngine" below the root. Saving creates
// the elements; loading never does, and a missing element gives the
// defaults (no proxy, empty texts, port 0, every provider built in, the
// check box cleared).
void ExchangeOptions(IKwXmlNode* root, IKwGrid& grid, bool save);

// The proxy items of the category with the element's attributes. Saving
// stores a proxy without an address or with a port below 1 as type 0; the
// password goes scrambled and in hex, an empty one as an empty attribute.
void ExchangeProxyOptions(IKwXmlNode* element, IKwGridItem* category, bool save);

// "SilentFallback" and the providers of "RNG", "AES" and "SHA1".
void ExchangeCryptoEngineOptions(IKwXmlNode* element, bool save, IKwGridItem* category);

// One provider: "Name" (the choice's text, empty for the built-in engine)
// and "Type" (its data). Loading picks the choice with both; a provider
// this machine does not offer leaves the built-in engine.
void ExchangeCryptoProviderItem(IKwGridItem* item, IKwXmlNode* element, bool save);

}  // namespace qvn
