#pragma once
// SSH1 user authentication helpers around the engine's method loop
// (IKwSSH_v1::AuthenticateUser): the Login Agent entries of SSH1 passwords
// and RSA keys, and the warning lines for key files that were not used.
//
//   "ssh-password"  id: MD5 over the user name, the host key's n bytes and
//                   its e bytes; secret: the password
//   "ssh-rsa1"      id: uint32 bits, mp-int e, mp-int n; secret: mp-ints d,
//                   iqmp, p, q; display text: the key file's name
//
// Without a host key or a user name there is no cache key, and so no Login
// Agent traffic for passwords at all.

#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/keys/ssh1_private_key_file.h"

namespace qvn {

class IKwSSH_v1;

// 1 with the key in `out`; 0 when none can be made.
int MakeSsh1PasswordCacheKey(const IKwSSH_v1& engine, uint8_t (&out)[16]);
// 700: the cached password into `out` (1 when found); 701: stores the
// password (nothing for an empty one); 702: removes it.
int AccessSsh1PasswordCache(IKwSSH_v1& engine, const IKwByteString* password, int32_t code, IKwByteString* out);
// 702 for this user on this host key.
void ForgetCachedSsh1Password(IKwSSH_v1& engine);

// 700: the private part from the agent into the holder (1 when it gave a
// consistent key; a secret that does not parse counts as not held); 701:
// stores the holder's key; 702: removes it. 0, nothing sent, when the
// holder has no public key.
int AccessSsh1AgentKey(IKwSsh1PrivateKeyFile& holder, IKwSSH_v1& engine, int32_t code);

// The warning line (553) for a key file that was not used: 0 rejected by
// the server, 100 cannot open, 110 unknown format, 115 invalid data, 200
// pass phrase cancelled; other codes give no line.
void ReportSsh1KeyError(const char* fileName, int32_t reason, IKwSSH_v1& engine);

}  // namespace qvn
