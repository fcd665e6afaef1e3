#pragma once
// Typed secrets kept in the Login Agent between sessions: the password that
// logged a user in, and the keyboard-interactive answers that were accepted.
//
// An entry's id is a 16-byte cache key, MD5 over the login user name, the
// server's host-key identity (the SSH2 key blob; for SSH1 the bytes of n
// then e) and, for answers, the digest of the server's INFO_REQUEST. So a
// secret is only ever offered again to the same user on the same server
// key (and answers only to the same question). Without a host key, a
// writable blob or a user name there is no key, and so no Login Agent
// traffic at all.
//
// Codes are the events: 700 look-up, 701 store, 702 remove.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

class IKwSSH_v2_CLI;
struct IKwConnectionParams;

inline constexpr char kPasswordCacheKind[] = "ssh-password";
inline constexpr char kKbdIntCacheKind[] = "ssh-kbdint";

// 1 with the key in `out`; 0 when none can be made. The extra bytes are
// left out when extraLength is 0.
int MakeCredentialCacheKey(IKwSSH_v2_CLI& engine, const uint8_t* extra, int32_t extraLength, uint8_t (&out)[16]);
// The same for any engine: the user of the parameters and the host key's
// identity bytes.
int MakeCredentialCacheKey(const IKwConnectionParams* params, const uint8_t* identity, size_t identityLength,
                           const uint8_t* extra, int32_t extraLength, uint8_t (&out)[16]);

// 700: the cached password into `out` (1 when the agent had one); 701:
// stores `password` (nothing for an empty one), 1; 702: removes the entry,
// 1. 0 when no cache key can be made.
int AccessPasswordCache(IKwSSH_v2_CLI& engine, const IKwByteString* password, int32_t code, IKwByteString* out);
int AccessPasswordCache(const IKwConnectionParams* params, const uint8_t* identity, size_t identityLength,
                        const IKwByteString* password, int32_t code, IKwByteString* out);
// 702 for the password of this user on this server key.
void ForgetCachedPassword(IKwSSH_v2_CLI& engine);

// The same for one INFO_RESPONSE payload (type 61, count, answers), keyed
// by the digest of the INFO_REQUEST it answers. 700 replaces `response` by
// the cached payload (1 when found); 701 stores it when it is not empty.
int AccessKbdIntCache(const uint8_t (&requestDigest)[16], IKwSSH_v2_CLI& engine, int32_t code,
                      IKwByteString& response);
void ForgetCachedKbdIntAnswers(const uint8_t (&requestDigest)[16], IKwSSH_v2_CLI& engine);

}  // namespace qvn
