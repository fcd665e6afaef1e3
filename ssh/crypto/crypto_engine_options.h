#pragma once
// Applying the "CryptographicEngine" element of the options file to the
// cryptographic engine's table.

#include "foundation/xml_node.h"

namespace qvn {

// Rebuilds the table: every slot is emptied, then each of the child elements
// "RNG", "AES" and "SHA1" with a non-empty "Name" (and "Type") fills its slot
// when that provider loads and passes the service's test. The services that
// fail are listed in one information box (none when the element's
// "SilentFallback" is set); they use the built-in library. A null element
// leaves all three on the built-in library. owner is the window of the box
// (null at start-up).
void ApplyCryptoEngineOptions(const IKwXmlNode* element, void* owner);

inline constexpr char16_t kCryptoEngineBoxCaption[] = u"Cryptographic Engine | QVN (Quorvane)";
inline constexpr char16_t kCryptoEngineBoxHeader[] =
    u"Built-in engine will be used for the following cryptographic engine(s).\r\n"
    u"(Activating the listed engine(s) failed.)\r\n\r\n";

}  // namespace qvn
