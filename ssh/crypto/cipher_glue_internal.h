#pragma once
// Builder of glue records shared by the cipher glue files.

#include <openssl/evp.h>

namespace qvn {

using GlueInitFn = int (*)(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int);
using GlueCipherFn = int (*)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t);
using GlueCtrlFn = int (*)(EVP_CIPHER_CTX*, int, int, void*);

// A record whose IV is kept by the callbacks (the init callback receives it
// and runs for every initialisation) and whose state is stateSize bytes of
// cipher data, zeroed by the library and wiped when the context is cleaned.
EVP_CIPHER* MakeGlueDescriptor(int nid, int block, int keyBytes, int ivBytes, unsigned long flags,
                               GlueInitFn init, GlueCipherFn cipher, GlueCtrlFn ctrl, int stateSize);

}  // namespace qvn
