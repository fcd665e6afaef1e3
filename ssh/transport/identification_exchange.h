#pragma once
// The exchange of SSH identification lines that opens every connection and
// settles the protocol version. Reads the server's line one byte at a time,
// so nothing after its LF is consumed: the packet layer starts exactly at the
// server's first packet.

#include <cstddef>
#include <cstdint>

#include "platform/deadline.h"
#include "platform/socket.h"
#include "ssh/session/connection_params.h"

namespace qvn {

// The whole exchange may take this long; a server that stalls fails it.
inline constexpr int64_t kIdentificationTimeoutMs = 60000;

// Protocol version of an identification line without CR/LF ("SSH-2.0-x").
// False for a line the exchange must refuse as malformed.
bool ParseProtocolVersion(const char* line, size_t length, uint64_t* major, uint64_t* minor);

// Empties V_S and V_C, reads the server's line into V_S, settles the
// protocol against settings.protocolMode (written back: 0 SSH2 or 2 SSH1),
// and sends our line (kept without its line end in V_C). A refused version
// is reported as event 552; other failures only return false.
bool ExchangeIdentification(IKwConnectionParams& params, IKwSessionSettings& settings,
                            SharedSocket& socket,
                            Deadline deadline = Deadline::AfterMs(kIdentificationTimeoutMs));

}  // namespace qvn
