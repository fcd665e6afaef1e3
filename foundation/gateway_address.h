#pragma once
// IKwGatewayAddress: a gateway address split into its parts,
// [scheme "://"] [user [":" password] "@"] host [":" port] ["/" path].
// Absent parts are empty texts; the port stays text.

#include "foundation/wide_string.h"

namespace qvn {

struct IKwGatewayAddress {
  IKwWideString scheme;
  IKwWideString user;
  IKwWideString password;
  IKwWideString host;
  IKwWideString port;
  IKwWideString path;

  // Fills out from text (which is not changed). The host and the port are
  // trimmed; the other parts are kept as written.
  static void Parse(const char16_t* text, IKwGatewayAddress& out);
};

// Where Parse finds the port in a text, as unit offsets: the ":" run that
// introduces it starts at colon, the port text (untrimmed) runs from
// portBegin to portEnd. Without a port all three are the end of the host
// part, where a port would go (before a "/path"). Lets an editor take the
// port out of an address and put it back without touching the user,
// password or path.
struct IKwGatewayPortPlace {
  int32_t colon = 0;
  int32_t portBegin = 0;
  int32_t portEnd = 0;
  bool present = false;
};

IKwGatewayPortPlace LocateGatewayPort(const char16_t* text);

}  // namespace qvn
