#pragma once
// The SSH1 host key in the known-hosts file "known_hosts" of the ssh folder:
// one line per key {host token, bits of n, e, n}, the numbers in decimal.
// The look-up and the user's answers are the SSH2 check's
// (ssh/trust/host_key_check.h); only the tokens and captions differ.

#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/crypto/openssl_handles.h"

namespace qvn {

// The decimal text of a number ("-" in front of a negative one, "0" for
// zero); its length, 0 when the text cannot be made.
int32_t FormatBignumDecimal(const BIGNUM* number, IKwByteString& out);

// MD5 over the bytes of n and then of e, as 16 ':'-joined lower-case hex
// pairs: the fingerprint shown for an SSH1 key.
void FormatSsh1Fingerprint(const RSA* key, IKwByteString& out);

}  // namespace qvn
