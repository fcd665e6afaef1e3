#include "ssh/kex/ssh2_key_exchange.h"

#include "ssh/codec/ascii_name.h"
#include "ssh/kex/client_diffie_hellman.h"

namespace qvn {

// The server role of these classes is not part of this program; it refuses.

int IKwSSH_v2_KeyExchange_diffie_hellman_group1_sha1::Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                                                          const void*, const IKwKexMessageExchange& exchange) {
  return role == 0 ? RunClientGroup1Kex(transport, keySet, exchange) : 0;
}

int IKwSSH_v2_KeyExchange_diffie_hellman_group14_sha1::Run(IKwSSH_v2_TransportLayer& transport,
                                                           IKwSsh2KeySet& keySet, const void*,
                                                           const IKwKexMessageExchange& exchange) {
  return role == 0 ? RunClientGroup14Kex(transport, keySet, exchange) : 0;
}

int IKwSSH_v2_KeyExchange_diffie_hellman_group_exchange_sha1::Run(IKwSSH_v2_TransportLayer& transport,
                                                                  IKwSsh2KeySet& keySet, const void*,
                                                                  const IKwKexMessageExchange& exchange) {
  return role == 0 ? RunClientGroupExchange(transport, keySet, exchange) : 0;
}

std::unique_ptr<IKwSSH_v2_KeyExchange> CreateKeyExchange(std::string_view name) {
  if (EqualsAsciiNoCase(name, "diffie-hellman-group1-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group1_sha1>(0);
  if (EqualsAsciiNoCase(name, "diffie-hellman-group14-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group14_sha1>(0);
  if (EqualsAsciiNoCase(name, "diffie-hellman-group-exchange-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group_exchange_sha1>(0);
  return nullptr;
}

}  // namespace qvn
