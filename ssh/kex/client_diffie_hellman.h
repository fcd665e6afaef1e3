#pragma once
// The client side of the SHA-1 Diffie-Hellman key exchanges: the fixed
// groups 1 and 14 (RFC 4253, section 8) and the group exchange (RFC 4419).
//
// Beyond the RFCs' minimum the client refuses: a group-exchange prime
// outside 1024 to 8192 bits or a generator outside 1 < g < p - 1; a server
// value outside 1 < f < p - 1; a re-key whose host key differs from the
// one of the first exchange. Private exponents have twice the group's
// security strength in bits.

#include <cstddef>
#include <cstdint>

#include "ssh/kex/dh_exchange.h"
#include "ssh/kex/ssh2_key_exchange.h"

namespace qvn {

class IKwSSH_v2_TransportLayer;
struct IKwSsh2KeySet;

// The sizes a group-exchange request asks for (min, preferred, max bits).
inline constexpr uint32_t kGexRequestMin = 1024;
inline constexpr uint32_t kGexRequestPreferred = 1536;
inline constexpr uint32_t kGexRequestMax = 2048;

int RunClientGroup1Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                       const IKwKexMessageExchange& exchange);
int RunClientGroup14Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                        const IKwKexMessageExchange& exchange);
int RunClientGroupExchange(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                           const IKwKexMessageExchange& exchange);

// The exchange proper: e out, the reply in, K, H, the signature check, the
// session identifier and the keys of both directions. 1 on success.
int ClientDiffieHellman(const IKwKexMessageExchange& exchange, IKwSsh2KeySet& keySet,
                        const IKwDhExchangeParams& params);

}  // namespace qvn
