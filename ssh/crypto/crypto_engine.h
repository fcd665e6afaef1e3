#pragma once
// IKwCryptoEngine: the process-wide choice of provider for the three services
// that can be handed to the platform's cryptographic service: random numbers,
// AES and SHA-1. An empty slot means the built-in library serves it, and
// every use falls back to the built-in library by itself, so the rest of the
// engine never needs to know which one is active.
//
// The table is written on the user-interface thread while no session exists
// (start-up and the Options dialog) and read by session threads; a small
// lock keeps the handle copies sound. Objects keyed on a provider hold their
// own reference, so releasing the table never frees a provider in use.

#include <cstdint>
#include <memory>
#include <string>

#include <openssl/types.h>

#include "foundation/string_array.h"
#include "foundation/wide_string.h"
#include "ssh/crypto/crypto_provider.h"

namespace qvn {

struct IKwCryptoProviderSlot {
  IKwCryptoProviderRef handle;  // empty: the built-in library serves the service
  uint8_t shared = 0;           // 1 when the handle is borrowed from an earlier slot
};

class IKwCryptoEngine {
 public:
  enum Slot { kRng = 0, kAes = 1, kSha1 = 2, kSlotCount = 3 };

  // A copy of one slot's handle (empty for the built-in library).
  static IKwCryptoProviderRef Get(Slot slot);
  static IKwCryptoProviderSlot GetSlot(Slot slot);
  // Empties the three slots; a shared handle is released once.
  static void ReleaseAll();

  static bool GetProviderName(const IKwCryptoProviderRef& provider, IKwWideString& name);
  // The handle of the first other slot, in table order, holding the provider
  // of that name (exact comparison) and type.
  static IKwCryptoProviderRef FindSharedProvider(Slot skip, const std::u16string& name, uint32_t type);

  // 16 random bytes from the RNG slot; on failure the slot is emptied.
  static bool VerifyRngProvider();
  // Fills a slot by borrowing or acquiring the provider and tests it; on
  // failure the slot stays empty.
  static bool SelectRngProvider(const std::u16string& name, uint32_t type);
  static bool SelectAesProvider(uint32_t type, const std::u16string& name);
  static bool SelectSha1Provider(const std::u16string& name, uint32_t type);

  // An AES context keyed with keyBytes (16, 24 or 32) bytes of key, or a zero
  // key when key is empty, in CBC mode, on the provider; null for no
  // provider, another size, or a failed call. Freed with EVP_CIPHER_CTX_free,
  // which wipes the key schedule.
  static EVP_CIPHER_CTX* ImportAesKey(const IKwCryptoProviderRef& provider, int keyBytes,
                                      const uint8_t* key);
  // keyBytes <= 0: any of 16, 24, 32 (tried in that order).
  static bool TestAesProvider(int keyBytes, const IKwCryptoProviderRef& provider);
  static bool TestSha1Provider(const IKwCryptoProviderRef& provider, const uint8_t in[20],
                               uint8_t out[20]);
  static bool TestRngProvider(const IKwCryptoProviderRef& provider);

  // "name,type" of every provider of this machine that passes the service's
  // test; returns the count.
  static int32_t EnumRngProviders(IKwStringArray& out);
  static int32_t EnumAesProviders(IKwStringArray& out);
  static int32_t EnumSha1Providers(IKwStringArray& out);

  // For tests and the options reader: puts a handle into a slot as it is.
  static void SetSlot(Slot slot, IKwCryptoProviderRef handle, uint8_t shared);
};

// The random-byte rule of the whole engine (packet padding, the KEXINIT
// cookie): the RNG provider when one is set and its call succeeds, else the
// library's generator. Returns n, or 0 when both fail.
int32_t GenerateRandomBytes(int32_t n, uint8_t* out);

}  // namespace qvn
