#pragma once
// Cipher glue: cipher method records of the crypto library (EVP_CIPHER)
// filled at run time with this engine's callbacks. The SSH2 cipher objects
// and the key-file decryption key a library context (EVP_CIPHER_CTX) with one
// of these records and run it over their data with EVP_Cipher; the chaining
// state (CBC IV, counter, key stream position) lives in the context and
// carries over from one call to the next.
//
// AES runs on the AES provider of the cryptographic engine when one is
// active and offers the key size at the moment the record is filled;
// otherwise on the built-in library (EVP in the default library context,
// which uses the processor's AES instructions). The other ciphers use the
// library's own Blowfish, CAST5, DES and RC4 code, which needs no provider.
//
// Each Fill function returns a new record owned by the caller (free it with
// EVP_CIPHER_meth_free, after every context keyed with it), or null.

#include <openssl/evp.h>

#include <memory>

namespace qvn {

EVP_CIPHER* FillAes128CbcDescriptor();
EVP_CIPHER* FillAes192CbcDescriptor();
EVP_CIPHER* FillAes256CbcDescriptor();
EVP_CIPHER* FillAes128CtrDescriptor();
EVP_CIPHER* FillAes192CtrDescriptor();
EVP_CIPHER* FillAes256CtrDescriptor();

// 24-byte key, 8-byte IV.
EVP_CIPHER* FillTripleDesCbcDescriptor();
// 16-byte key (variable), 8-byte IV.
EVP_CIPHER* FillBlowfishCbcDescriptor();
EVP_CIPHER* FillCast128CbcDescriptor();
// RC4 with a 16-byte key (variable); block and IV length 8 as the packet
// layer and the key derivation expect.
EVP_CIPHER* FillArcfourDescriptor();

// The SSH1 ciphers. "3des": three DES-CBC passes with their own IVs (inner
// CBC), 24-byte key, or 16 bytes with the third key equal to the first.
EVP_CIPHER* FillSsh1TripleDesDescriptor();
// "blowfish": Blowfish-CBC over little-endian 32-bit words, 32-byte key.
EVP_CIPHER* FillSsh1BlowfishDescriptor();
// "des": single DES-CBC, 8-byte key.
EVP_CIPHER* FillSsh1DesDescriptor();

// True when the record runs AES on the cryptographic engine's provider.
bool IsProviderAesDescriptor(const EVP_CIPHER* descriptor);
// True when the record is one of the counter-mode AES records.
bool IsAesCtrDescriptor(const EVP_CIPHER* descriptor);

struct CipherDescriptorDeleter {
  void operator()(EVP_CIPHER* d) const { EVP_CIPHER_meth_free(d); }
};
using IKwCipherDescriptor = std::unique_ptr<EVP_CIPHER, CipherDescriptorDeleter>;

}  // namespace qvn
