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

}  // namespace qvn
