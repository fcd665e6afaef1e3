#pragma once
// The server side of the SHA-1 Diffie-Hellman key exchanges: the fixed
// groups 1 and 14 (RFC 4253, section 8) and the group exchange (RFC 4419),
// answered with the server's own host key. It runs only where a caller
// creates a key-exchange object in the server role; the program's sessions
// are always the client.
//
// Seen from the server, the client's KEXINIT (kept as I_S in the key set,
// where the client role keeps the peer's) is I_C of the hash and its own
// (kept as I_C) is I_S; likewise the transport's V_S is the client's line
// and its V_C the server's own. The key set's incoming objects carry the
// client's traffic, the outgoing ones the server's.
//
// Beyond the RFCs: the private exponent has twice the group's security
// strength in bits, as on the client side; e must lie strictly between 1
// and p - 1 (0, 1 and p - 1 would fix the shared secret, p and above are not
// group elements); a group exchange is always answered with the 2048-bit
// group 14, whatever sizes the client asked for, and a client whose range
// leaves that group out ends the exchange itself.

#include <cstddef>
#include <cstdint>

#include <openssl/bn.h>

#include "foundation/byte_string.h"
#include "ssh/kex/dh_exchange.h"
#include "ssh/kex/server_host_keys.h"
#include "ssh/kex/ssh2_key_exchange.h"

namespace qvn {

int RunServerGroup1Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys& hostKeys,
                       const IKwKexMessageExchange& exchange);
int RunServerGroup14Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys& hostKeys,
                        const IKwKexMessageExchange& exchange);
// Waits for the client's request (code 30, the old form, or 34), answers
// KEX_DH_GEX_GROUP with group 14 and runs the exchange over it with the
// codes 32 and 33.
int RunServerGroupExchange(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                           IKwSsh2ServerHostKeys& hostKeys, const IKwKexMessageExchange& exchange);

// The exchange proper: a fresh private exponent y, the client's e awaited,
// then AnswerDhInit and the reply sent. 1 on success.
int ServerDiffieHellman(IKwSsh2ServerHostKeys& hostKeys, const IKwKexMessageExchange& exchange,
                        IKwSsh2KeySet& keySet, const IKwDhExchangeParams& params);

// Everything after the client's init message (its body after the code
// byte) has arrived, for the private exponent y: e read and judged, f =
// g^y, K = e^y, H in the server's order, the signature by the negotiated
// host key, the session identifier and the keys of both directions in the
// key set, and the reply payload (code, string K_S, mpint f, string
// signature blob) in `reply`. H is given back for the session's use (and
// for fixed known-answer checks).
bool AnswerDhInit(IKwSsh2ServerHostKeys& hostKeys, IKwSsh2KeySet& keySet, const IKwDhExchangeParams& params,
                  const BIGNUM* y, const uint8_t* initBody, size_t initLength, IKwByteString& reply,
                  uint8_t (&H)[kDhHashLength]);

// The body of KEX_DH_GEX_GROUP: mpint p, mpint g.
bool BuildDhGexGroupBody(const BIGNUM* p, const BIGNUM* g, IKwByteString& body);

}  // namespace qvn
