// A session profile (".qvn") of any content: the reader refuses it or
// fills a session whose gateway has a host and a port in 1..65535 and whose
// mappings all have usable local ports.

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/session/port_mapping.h"
#include "ssh/settings/session_profile_reader.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file("profile.qvn");
  file.Write(data, size);
  IKwGatewaySession session;
  uint32_t bindAddress = 0;
  IKwWideString gatewayText;
  IKwProfileDisplay display{&bindAddress, &gatewayText};
  if (!ReadSessionProfile(display, session, file.path())) return 0;
  const IKwConnectionParams& params = session.settings.connectionParams;
  FUZZ_CHECK(!params.host.IsEmpty());
  FUZZ_CHECK(params.port >= 1 && params.port <= 65535);
  for (IKwPortMapping* m = session.localMappings.first; m; m = m->next) {
    FUZZ_CHECK(m->localPort >= 1 && m->localPort <= 65535);
  }
  return 0;
}
