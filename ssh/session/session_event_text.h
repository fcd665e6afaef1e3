#pragma once
// The connection-log lines of the engine's events, and the gateway name that
// prompts show.

#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/session/connection_params.h"

namespace qvn {

inline constexpr char kErrorLinePrefix[] = "[ ERROR   ] ";
inline constexpr char kWarningLinePrefix[] = "[ WARNING ] ";

// The log line of an event into `out` (emptied first); false, with an empty
// text, for an event that has no line. host, ipText and port are the
// session's connection parameters at the time of formatting.
bool FormatSessionEventText(intptr_t data, int32_t code, const char* host, const char* ipText,
                            uint32_t port, IKwByteString& out);

// Appends the host text, then "(" + IP text + ")" when the IP text is set and
// differs from the host text.
void AppendGatewayDisplayName(const IKwConnectionParams& params, IKwByteString& out);

}  // namespace qvn
