// Gateway addresses as typed by the user or stored in a profile: any text
// splits without running past it, and parsing a part of the record into
// the same record (the parser works on its own copy) is safe.

#include "foundation/gateway_address.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/wide_input.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IKwWideString text;
  fuzz::AssignUnits(text, data, size);
  text.SetLength(-1);  // the parser takes a terminated text

  IKwGatewayAddress address;
  IKwGatewayAddress::Parse(text.GetString(), address);
  int32_t parts = address.scheme.length + address.user.length + address.password.length + address.host.length +
                  address.port.length + address.path.length;
  FUZZ_CHECK(parts <= text.length);
  IKwGatewayAddress::Parse(address.host.GetString(), address);
  IKwGatewayAddress::Parse(address.path.GetString(), address);
  return 0;
}
