/*
 * Builds SSH1 bulk ciphers by name and runs packets through them in place. A table ties each name
 * to its number, a function that makes the OpenSSL cipher record and a subclass; CreateSsh1Cipher
 * searches it and returns an object that refuses data until SetKey has succeeded. The subclasses
 * supply just name, number and key length, while the base class holds the contexts and does the
 * work.
 */
#include "ssh/ssh1/ssh1_cipher.h"

#include <climits>
#include <new>

#include "ssh/codec/ascii_name.h"
#include "ssh/session/ssh1_prefs.h"

namespace qvn {

IKwSSH_v1_Cipher::IKwSSH_v1_Cipher(EVP_CIPHER* record, int keyBytes) : descriptor_(record), keyBytes_(keyBytes) {}

IKwSSH_v1_Cipher::~IKwSSH_v1_Cipher() {
  // The contexts wipe their key schedules and must go before the record.
  EVP_CIPHER_CTX_free(encrypt_);
  // descriptor_ is a member, so its own destructor runs only after this body, which gives the
  // order needed.
  EVP_CIPHER_CTX_free(decrypt_);
}

bool IKwSSH_v1_Cipher::SetKey(const uint8_t (&sessionKey)[32]) {
  // Cleared first, so that a failure part way through keying leaves the object refusing data
  // instead of running on half-changed contexts.
  keyed_ = false;
  if (!descriptor_) return false;
  // Contexts made by an earlier call are kept and keyed afresh.
  if (!encrypt_ && !(encrypt_ = EVP_CIPHER_CTX_new())) return false;
  if (!decrypt_ && !(decrypt_ = EVP_CIPHER_CTX_new())) return false;
  const uint8_t zeroIv[8] = {};
  for (EVP_CIPHER_CTX* ctx : {encrypt_, decrypt_}) {
    const int enc = ctx == encrypt_ ? 1 : 0;
    // The order matters: the cipher is set without a key, then the key length, and only then is
    // the key read. With keyBytes_ 8 just the first 8 of the 32 session key bytes are used.
    if (EVP_CipherInit_ex(ctx, descriptor_.get(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, keyBytes_) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, sessionKey, zeroIv, enc) != 1)
      return false;
  }
  keyed_ = true;
  return true;
}

bool IKwSSH_v1_Cipher::Encrypt(uint8_t* data, size_t n) {
  // There is no padding here, so the caller must bring whole blocks: 16 bytes pass, 12 are
  // refused. The upper bound keeps the cast to unsigned int from cutting the length. Zero bytes
  // succeed without touching the CBC state.
  if (!keyed_ || n % 8 != 0 || n > UINT_MAX) return false;
  return n == 0 || EVP_Cipher(encrypt_, data, data, static_cast<unsigned int>(n)) > 0;
}

bool IKwSSH_v1_Cipher::Decrypt(uint8_t* data, size_t n) {
  if (!keyed_ || n % 8 != 0 || n > UINT_MAX) return false;
  return n == 0 || EVP_Cipher(decrypt_, data, data, static_cast<unsigned int>(n)) > 0;
}

class IKwSSH_v1_Cipher_des final : public IKwSSH_v1_Cipher {
 public:
  explicit IKwSSH_v1_Cipher_des(EVP_CIPHER* record) : IKwSSH_v1_Cipher(record, 8) {}
  const char* GetName() const override { return "des"; }
  uint8_t Number() const override { return kSsh1CipherDes; }
};

class IKwSSH_v1_Cipher_3des final : public IKwSSH_v1_Cipher {
 public:
  explicit IKwSSH_v1_Cipher_3des(EVP_CIPHER* record) : IKwSSH_v1_Cipher(record, 24) {}
  const char* GetName() const override { return "3des"; }
  uint8_t Number() const override { return kSsh1Cipher3Des; }
};

class IKwSSH_v1_Cipher_blowfish final : public IKwSSH_v1_Cipher {
 public:
  explicit IKwSSH_v1_Cipher_blowfish(EVP_CIPHER* record) : IKwSSH_v1_Cipher(record, 32) {}
  const char* GetName() const override { return "blowfish"; }
  uint8_t Number() const override { return kSsh1CipherBlowfish; }
};

namespace {

struct Ssh1CipherEntry {
  const char* name;
  uint8_t number;
  EVP_CIPHER* (*fill)();
  std::unique_ptr<IKwSSH_v1_Cipher> (*make)(EVP_CIPHER*);
};

template <class C>
std::unique_ptr<IKwSSH_v1_Cipher> Make(EVP_CIPHER* record) {
  return std::unique_ptr<IKwSSH_v1_Cipher>(new (std::nothrow) C(record));
}

const Ssh1CipherEntry kSsh1Ciphers[] = {
    {"des", kSsh1CipherDes, FillSsh1DesDescriptor, Make<IKwSSH_v1_Cipher_des>},
    {"3des", kSsh1Cipher3Des, FillSsh1TripleDesDescriptor, Make<IKwSSH_v1_Cipher_3des>},
    {"blowfish", kSsh1CipherBlowfish, FillSsh1BlowfishDescriptor, Make<IKwSSH_v1_Cipher_blowfish>},
};

}  // namespace

std::unique_ptr<IKwSSH_v1_Cipher> CreateSsh1Cipher(std::string_view name) {
  for (const Ssh1CipherEntry& e : kSsh1Ciphers) {
    if (!EqualsAsciiNoCase(name, e.name)) continue;
    EVP_CIPHER* record = e.fill();
    if (!record) return nullptr;
    auto cipher = e.make(record);
    // The record passes to the cipher object on construction. If the allocation failed, no
    // constructor ran and the record still has to be freed here.
    if (!cipher) EVP_CIPHER_meth_free(record);
    return cipher;
  }
  return nullptr;
}

// Yields a name that CreateSsh1Cipher accepts. A null result must not be passed on to it, as a
// string_view cannot be made from a null pointer.
const char* Ssh1CipherName(uint8_t number) {
  for (const Ssh1CipherEntry& e : kSsh1Ciphers) {
    if (e.number == number) return e.name;
  }
  return nullptr;
}

}  // namespace qvn
