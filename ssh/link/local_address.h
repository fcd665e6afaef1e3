#pragma once
// The local end of a connection as text, and the name of an address, for
// the host-based user authentication (which names the client host).

#include <cstdint>

#include "foundation/byte_string.h"
#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/socket.h"

namespace qvn {

// How long the host-based method waits for the name of its own address; a
// resolver that does not answer leaves the address as it is.
inline constexpr int64_t kReverseLookupMs = 5000;

// Empties the text, then writes the socket's local IPv4 address in dotted
// form. False when the address cannot be had.
bool GetLocalAddressText(IKwByteString& out, const SharedSocket& socket);

// When the text is a dotted address whose reverse look-up gives a name with
// a ".", the text becomes that name (true). Otherwise it stays (false): also
// when the look-up does not answer by the deadline or `stop` (which may be
// null) is set first.
bool ReplaceWithReverseDnsName(IKwByteString& text, const PollEvent* stop = nullptr,
                               Deadline deadline = Deadline::AfterMs(kReverseLookupMs));

}  // namespace qvn
