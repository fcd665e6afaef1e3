/*
 * Holds a mutex-guarded table with one provider handle per service and decides what may enter it.
 * Selecting a provider clears the slot, looks for the same provider in the other slots, loads it
 * if none has it, runs the service's test and stores the handle on success. Readers take
 * shared_ptr copies, so a handle they hold outlives a change of the table. GenerateRandomBytes
 * consults the RNG slot first and falls back to the library's own generator.
 */
#include "ssh/crypto/crypto_engine.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/byte_string.h"
#include "platform/code_page.h"
#include "platform/secure_wipe.h"

namespace qvn {

namespace {

std::mutex g_lock;
IKwCryptoProviderSlot g_slots[IKwCryptoEngine::kSlotCount];

std::string ToUtf8(const std::u16string& text) {
  IKwByteString bytes;
  bytes.AssignWide(text.data(), static_cast<int32_t>(text.size()), CP_UTF8);
  return std::string(bytes.GetString(), static_cast<size_t>(bytes.length));
}

std::u16string ToUtf16(const std::string& text) {
  IKwWideString wide;
  wide.AssignMultiByte(text.data(), static_cast<int32_t>(text.size()), CP_UTF8);
  return std::u16string(wide.GetString(), static_cast<size_t>(wide.length));
}

// Borrows the provider from an earlier slot or acquires it, puts it into the
// slot and runs the service's test; the slot is emptied when either fails.
bool SelectProvider(IKwCryptoEngine::Slot slot, const std::u16string& name, uint32_t type,
                    bool (*test)(const IKwCryptoProviderRef&)) {
  // Clearing first means that a failed load or test leaves the service on the built-in library,
  // not on the provider chosen before.
  IKwCryptoEngine::SetSlot(slot, nullptr, 0);
  IKwCryptoProviderRef handle = IKwCryptoEngine::FindSharedProvider(slot, name, type);
  // If the RNG slot already holds "default" with type 24 and AES asks for the same pair, the
  // handle is found, shared becomes 1 and no second library context is loaded.
  uint8_t shared = handle ? 1 : 0;
  if (!handle) handle = IKwCryptoProvider::Acquire(ToUtf8(name), type);
  if (!handle) return false;
  if (!test(handle)) return false;
  IKwCryptoEngine::SetSlot(slot, std::move(handle), shared);
  return true;
}

// Key size 0 accepts the first size that works, so a provider passing here may still lack another
// AES size, and a later ImportAesKey for that size returns null.
bool AnyAes(const IKwCryptoProviderRef& p) { return IKwCryptoEngine::TestAesProvider(0, p); }

bool Sha1Works(const IKwCryptoProviderRef& p) {
  uint8_t in[20] = {}, out[20];
  return IKwCryptoEngine::TestSha1Provider(p, in, out);
}

int32_t EnumProviders(IKwStringArray& out, bool (*test)(const IKwCryptoProviderRef&)) {
  out.RemoveAll();
  for (const std::string& name : IKwCryptoProvider::CandidateNames()) {
    // The candidate is loaded into its own context just for the test and is unloaded when p goes
    // out of scope at the end of the round.
    IKwCryptoProviderRef p = IKwCryptoProvider::Acquire(name, kCryptoProviderType);
    if (!p || !test(p)) continue;
    char entry[96];
    // Acquire admits names of at most 64 characters, so name, comma, up to ten digits and the
    // terminator take at most 76 of the 96 bytes. A typical entry is "default,24".
    std::snprintf(entry, sizeof(entry), "%s,%u", name.c_str(), kCryptoProviderType);
    out.Add(ToUtf16(entry).c_str());
  }
  return out.count;
}

}  // namespace

// The handle is copied while the lock is held; the copy's own reference keeps the provider loaded
// after the lock is gone.
IKwCryptoProviderRef IKwCryptoEngine::Get(Slot slot) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_slots[slot].handle;
}

IKwCryptoProviderSlot IKwCryptoEngine::GetSlot(Slot slot) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_slots[slot];
}

void IKwCryptoEngine::SetSlot(Slot slot, IKwCryptoProviderRef handle, uint8_t shared) {
  // Providers must be unloaded before the library's own exit clean-up, which
  // was registered when the library started, before any provider loaded.
  static std::once_flag atExit;
  // Exit handlers run in reverse order of registration, so registering after the first provider
  // has loaded puts ReleaseAll ahead of the library's clean-up. ReleaseAll passes null handles and
  // so does not enter call_once again.
  if (handle) std::call_once(atExit, [] { std::atexit(IKwCryptoEngine::ReleaseAll); });
  // Declared outside the locked block so that dropping the last reference, which unloads the
  // provider, happens after g_lock is released.
  IKwCryptoProviderRef old;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    old = std::move(g_slots[slot].handle);
    g_slots[slot].handle = std::move(handle);
    // The flag is read from the handle just stored, so an empty slot has shared 0 whatever the
    // caller passed.
    g_slots[slot].shared = g_slots[slot].handle ? shared : 0;
  }
}

void IKwCryptoEngine::ReleaseAll() {
  for (int s = 0; s < kSlotCount; ++s) SetSlot(static_cast<Slot>(s), nullptr, 0);
}

bool IKwCryptoEngine::GetProviderName(const IKwCryptoProviderRef& provider, IKwWideString& name) {
  if (!provider || provider->name().empty()) return false;
  name.AssignMultiByte(provider->name().data(), static_cast<int32_t>(provider->name().size()),
                       GetACP());
  return true;
}

IKwCryptoProviderRef IKwCryptoEngine::FindSharedProvider(Slot skip, const std::u16string& name,
                                                         uint32_t type) {
  std::string wanted = ToUtf8(name);
  std::lock_guard<std::mutex> guard(g_lock);
  // Slot order decides between several matches: when SHA-1 is being selected and both RNG and AES
  // hold the provider, the RNG handle is returned.
  for (int s = 0; s < kSlotCount; ++s) {
    if (s == skip || !g_slots[s].handle) continue;
    if (g_slots[s].handle->name() == wanted && g_slots[s].handle->type() == type)
      return g_slots[s].handle;
  }
  return nullptr;
}

bool IKwCryptoEngine::TestRngProvider(const IKwCryptoProviderRef& provider) {
  uint8_t bytes[16];
  bool ok = provider && provider->GenerateRandom(bytes, sizeof(bytes));
  // The trial bytes are wiped whether or not the generator succeeded.
  SecureWipe(bytes, sizeof(bytes));
  return ok;
}

bool IKwCryptoEngine::VerifyRngProvider() {
  if (TestRngProvider(Get(kRng))) return true;
  SetSlot(kRng, nullptr, 0);
  return false;
}

bool IKwCryptoEngine::SelectRngProvider(const std::u16string& name, uint32_t type) {
  return SelectProvider(kRng, name, type, TestRngProvider);
}

// The type comes first here, unlike in the RNG and SHA-1 selectors, and is swapped back for
// SelectProvider.
bool IKwCryptoEngine::SelectAesProvider(uint32_t type, const std::u16string& name) {
  return SelectProvider(kAes, name, type, AnyAes);
}

bool IKwCryptoEngine::SelectSha1Provider(const std::u16string& name, uint32_t type) {
  return SelectProvider(kSha1, name, type, Sha1Works);
}

EVP_CIPHER_CTX* IKwCryptoEngine::ImportAesKey(const IKwCryptoProviderRef& provider, int keyBytes,
                                              const uint8_t* key) {
  if (!provider || (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)) return nullptr;
  EVP_CIPHER* cipher = provider->FetchAes(keyBytes, false);
  if (!cipher) return nullptr;
  static const uint8_t kZero[32] = {};
  static const uint8_t kZeroIv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // With padding off the output is as long as the input, so data given to this context must come
  // in whole 16-byte blocks.
  bool ok = ctx && EVP_EncryptInit_ex(ctx, cipher, nullptr, key ? key : kZero, kZeroIv) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  // The context holds its own reference to the cipher once initialised, so the fetched one is
  // dropped on success and on failure alike.
  EVP_CIPHER_free(cipher);
  if (!ok) {
    EVP_CIPHER_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

bool IKwCryptoEngine::TestAesProvider(int keyBytes, const IKwCryptoProviderRef& provider) {
  const int sizes[] = {16, 24, 32};
  for (int size : sizes) {
    // A positive keyBytes limits the trial to that size: 24 skips 16 and 32, while 20 matches
    // nothing and yields false.
    if (keyBytes > 0 && size != keyBytes) continue;
    // Passing means that the provider offers the cipher and accepts a key; no data is encrypted.
    if (EVP_CIPHER_CTX* ctx = ImportAesKey(provider, size, nullptr)) {
      EVP_CIPHER_CTX_free(ctx);
      return true;
    }
  }
  return false;
}

bool IKwCryptoEngine::TestSha1Provider(const IKwCryptoProviderRef& provider, const uint8_t in[20],
                                       uint8_t out[20]) {
  if (!provider) return false;
  EVP_MD* md = provider->FetchSha1();
  if (!md) return false;
  unsigned int n = 0;
  // The test asks for a successful call that produced 20 bytes; the digest itself is left in out
  // for the caller.
  bool ok = EVP_Digest(in, 20, out, &n, md, nullptr) == 1 && n == 20;
  EVP_MD_free(md);
  return ok;
}

int32_t IKwCryptoEngine::EnumRngProviders(IKwStringArray& out) { return EnumProviders(out, TestRngProvider); }
int32_t IKwCryptoEngine::EnumAesProviders(IKwStringArray& out) { return EnumProviders(out, AnyAes); }
int32_t IKwCryptoEngine::EnumSha1Providers(IKwStringArray& out) { return EnumProviders(out, Sha1Works); }

int32_t GenerateRandomBytes(int32_t n, uint8_t* out) {
  // Zero is the answer to a bad argument, to an empty request and to a failure, so callers compare
  // the result with n.
  if (n < 0 || (n > 0 && !out)) return 0;
  if (n == 0) return 0;
  // The local copy keeps the provider loaded during the call even if the slot is emptied
  // meanwhile. If the call fails, RAND_bytes below fills the whole buffer again.
  if (IKwCryptoProviderRef rng = IKwCryptoEngine::Get(IKwCryptoEngine::kRng)) {
    if (rng->GenerateRandom(out, static_cast<size_t>(n))) return n;
  }
  return RAND_bytes(out, n) == 1 ? n : 0;
}

}  // namespace qvn
