#pragma once
// Key fixtures made at test time by the peer tools (ssh-keygen, openssl,
// puttygen), and the numbers those tools print, for known-answer checks.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <openssl/bn.h>

#include "ssh/keys/private_key_algorithm.h"
#include "support/temp_dir.h"

namespace qvn::test {

// Runs a command that must succeed; fails the current test otherwise.
std::string MustRun(const std::string& command);

// ssh-keygen -t TYPE -b BITS -m PEM -N PASS: a traditional PEM private key
// with its ".pub" beside it. Gives the private key's path.
std::string MakeSshKeygenKey(const TempDir& dir, const std::string& name, const std::string& type, int bits,
                             const std::string& passphrase = "");

// openssl genpkey RSA with the given exponent, written in the traditional
// PEM form (BEGIN RSA PRIVATE KEY).
std::string MakeOpenSslRsaKey(const TempDir& dir, const std::string& name, int bits, int exponent);

// The numbers that `openssl pkey -text` prints for a key, by their label
// (modulus, publicExponent, privateExponent, prime1, prime2, exponent1,
// exponent2, coefficient; P, Q, G, pub, priv), as lower-case hex without
// leading zeros.
std::map<std::string, std::string> PkeyTextNumbers(const std::string& keyPath);

// The numbers that `puttygen -O text` prints (public_modulus,
// private_p, ...), in the same hex form.
std::map<std::string, std::string> PuttygenTextNumbers(const std::string& keyPath,
                                                       const std::string& passphraseFile = "");

// A big number as lower-case hex without leading zeros ("0" for zero).
std::string BnHex(const BIGNUM* number);

// Loads a PEM private key the way the key-file reader hands it to the key
// object: `openssl OPENSSLARGS -in pem -outform DER`, the DER's header
// skipped.
bool LoadPemThroughDer(const std::string& pem, const std::string& opensslArgs, IKwSSH_v2_PrivateKeyAlgorithm& key);

// The key's signature over the SHA-1 of the message; empty when it gave
// none.
std::vector<uint8_t> SignWith(IKwSSH_v2_PrivateKeyAlgorithm& key, const std::string& message);

}  // namespace qvn::test
