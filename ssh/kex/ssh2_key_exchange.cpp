/*
 * Creates a key-exchange object from its wire name and sends its Run to the client or server
 * implementation according to the role it was created with. Nothing about the exchange is stored
 * here: transport, key set and message exchange pass straight through. A server object run without
 * host keys returns 0 before any message is exchanged.
 */
#include "ssh/kex/ssh2_key_exchange.h"

#include "ssh/codec/ascii_name.h"
#include "ssh/kex/client_diffie_hellman.h"
#include "ssh/kex/server_diffie_hellman.h"

namespace qvn {

int IKwSSH_v2_KeyExchange_diffie_hellman_group1_sha1::Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                                                          IKwSsh2ServerHostKeys* serverHostKeys,
                                                          const IKwKexMessageExchange& exchange) {
  if (role == KexRole::kClient) return RunClientGroup1Kex(transport, keySet, exchange);
  // The server functions take the keys by reference, so the pointer has to be tested before it is
  // dereferenced.
  return serverHostKeys ? RunServerGroup1Kex(transport, keySet, *serverHostKeys, exchange) : 0;
}

int IKwSSH_v2_KeyExchange_diffie_hellman_group14_sha1::Run(IKwSSH_v2_TransportLayer& transport,
                                                           IKwSsh2KeySet& keySet,
                                                           IKwSsh2ServerHostKeys* serverHostKeys,
                                                           const IKwKexMessageExchange& exchange) {
  if (role == KexRole::kClient) return RunClientGroup14Kex(transport, keySet, exchange);
  return serverHostKeys ? RunServerGroup14Kex(transport, keySet, *serverHostKeys, exchange) : 0;
}

int IKwSSH_v2_KeyExchange_diffie_hellman_group_exchange_sha1::Run(IKwSSH_v2_TransportLayer& transport,
                                                                  IKwSsh2KeySet& keySet,
                                                                  IKwSsh2ServerHostKeys* serverHostKeys,
                                                                  const IKwKexMessageExchange& exchange) {
  // Unlike the two fixed-group methods, this one settles the group by a request and an answer
  // before the Diffie-Hellman messages, so it takes an additional round trip.
  if (role == KexRole::kClient) return RunClientGroupExchange(transport, keySet, exchange);
  return serverHostKeys ? RunServerGroupExchange(transport, keySet, *serverHostKeys, exchange) : 0;
}

std::unique_ptr<IKwSSH_v2_KeyExchange> CreateKeyExchange(std::string_view name, KexRole role) {
  // The role is fixed at creation and decides the branch taken in Run. Names are compared without
  // regard to case, but GetName of the new object gives the lower-case spelling whatever the
  // caller passed.
  if (EqualsAsciiNoCase(name, "diffie-hellman-group1-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group1_sha1>(role);
  if (EqualsAsciiNoCase(name, "diffie-hellman-group14-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group14_sha1>(role);
  if (EqualsAsciiNoCase(name, "diffie-hellman-group-exchange-sha1"))
    return std::make_unique<IKwSSH_v2_KeyExchange_diffie_hellman_group_exchange_sha1>(role);
  // An unknown name is no exception here, so the caller must test for null before calling Run.
  return nullptr;
}

}  // namespace qvn
