/*
 * Routes a session's lookup, add and remove events to the one key list, which fills in the
 * caller's request on lookup.
 */
#include "app/model/login_agent_store.h"

namespace qvn {

void LoginAgentStore::Serve(int32_t code, IKwAgentRequest& request) {
  switch (code) {
    case kEventAgentLookup:
      keys_.Lookup(request);
      break;
    case kEventAgentAdd:
      keys_.Add(request);
      break;
    case kEventAgentRemove:
      keys_.Remove(request.kind, request.id, request.idLength);
      break;
    default:
      break;
  }
}

}  // namespace qvn
