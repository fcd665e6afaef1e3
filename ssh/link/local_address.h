#pragma once
// The local end of a connection as text, and the name of an address, for
// the host-based user authentication (which names the client host).

#include "foundation/byte_string.h"
#include "platform/socket.h"

namespace qvn {

// Empties the text, then writes the socket's local IPv4 address in dotted
// form. False when the address cannot be had.
bool GetLocalAddressText(IKwByteString& out, const SharedSocket& socket);

// When the text is a dotted address whose reverse look-up gives a name with
// a ".", the text becomes that name (true). Otherwise it stays (false).
bool ReplaceWithReverseDnsName(IKwByteString& text);

}  // namespace qvn
