/*
 * Builds the SSH2 ciphers by name and runs them through OpenSSL's EVP layer. CreateCipher finds
 * the name's row in kCiphers, has the row's fill function make a cipher record and wraps it in an
 * object that owns it from then on. SetKey must succeed before Crypt does any work, and one
 * context serves all Crypt calls, so packets must be passed in stream order.
 */
#include "ssh/algorithms/ssh2_cipher.h"

#include <cstring>
#include <new>

#include "ssh/codec/ascii_name.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {


IKwSSH_v2_Cipher::IKwSSH_v2_Cipher(EVP_CIPHER* record) : descriptor(record) {}

IKwSSH_v2_Cipher::~IKwSSH_v2_Cipher() {
  // The context runs the record's cleanup and wipes the key state; it must go
  // before the record.
  EVP_CIPHER_CTX_free(context);
}

int IKwSSH_v2_Cipher::BlockSize() const { return descriptor ? EVP_CIPHER_get_block_size(descriptor.get()) : 0; }

int IKwSSH_v2_Cipher::KeyLength() const { return descriptor ? EVP_CIPHER_get_key_length(descriptor.get()) : 0; }
int IKwSSH_v2_Cipher::IvLength() const { return descriptor ? EVP_CIPHER_get_iv_length(descriptor.get()) : 0; }

bool IKwSSH_v2_Cipher::SetKey(const uint8_t* key, const uint8_t* iv, bool encrypt) {
  // Cleared first, so that after a failed rekey Crypt refuses to run instead of using a half-set
  // context.
  keyed_ = false;
  if (!descriptor || !key) return false;
  // The context is made on the first call and reused by later ones; the destructor frees it.
  if (!context && !(context = EVP_CIPHER_CTX_new())) return false;
  if (EVP_CipherInit_ex(context, descriptor.get(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  keyed_ = true;
  return true;
}

bool IKwSSH_v2_Cipher::Crypt(uint8_t* out, const uint8_t* in, size_t n) {
  if (!keyed_) return false;
  // Only a positive result counts as success below, so an empty run is answered here rather than
  // risk being read as a failure.
  if (n == 0) return true;
  // EVP_Cipher works directly on the n bytes, without the buffering and padding of the Update and
  // Final calls, so output and input have the same length.
  return EVP_Cipher(context, out, in, static_cast<unsigned int>(n)) > 0;
}

namespace {

// A string literal cannot be a template argument, which is why each SSH name is a named array.
template <const char* Name>
class NamedCipher : public IKwSSH_v2_Cipher {
 public:
  explicit NamedCipher(EVP_CIPHER* record) : IKwSSH_v2_Cipher(record) {}
  const char* GetName() const override { return Name; }
};

}  // namespace

// The classes of the SSH names; each only gives its name.
inline constexpr char kAes128Cbc[] = "aes128-cbc";
inline constexpr char kAes128Ctr[] = "aes128-ctr";
inline constexpr char k3desCbc[] = "3des-cbc";
inline constexpr char kBlowfishCbc[] = "blowfish-cbc";
inline constexpr char kCast128Cbc[] = "cast128-cbc";
inline constexpr char kArcfour[] = "arcfour";
inline constexpr char kAes192Ctr[] = "aes192-ctr";
inline constexpr char kAes256Ctr[] = "aes256-ctr";
inline constexpr char kAes192Cbc[] = "aes192-cbc";
inline constexpr char kAes256Cbc[] = "aes256-cbc";

using IKwSSH_v2_Cipher_aes128_cbc = NamedCipher<kAes128Cbc>;
using IKwSSH_v2_Cipher_aes128_ctr = NamedCipher<kAes128Ctr>;
using IKwSSH_v2_Cipher_3des_cbc = NamedCipher<k3desCbc>;
using IKwSSH_v2_Cipher_blowfish_cbc = NamedCipher<kBlowfishCbc>;
using IKwSSH_v2_Cipher_cast128_cbc = NamedCipher<kCast128Cbc>;
using IKwSSH_v2_Cipher_arcfour = NamedCipher<kArcfour>;
using IKwSSH_v2_Cipher_aes192_ctr = NamedCipher<kAes192Ctr>;
using IKwSSH_v2_Cipher_aes256_ctr = NamedCipher<kAes256Ctr>;
using IKwSSH_v2_Cipher_aes192_cbc = NamedCipher<kAes192Cbc>;
using IKwSSH_v2_Cipher_aes256_cbc = NamedCipher<kAes256Cbc>;
using IKwSSH_v2_Cipher_rijndael_cbc = NamedCipher<kRijndaelCbcAlias>;

namespace {

// One row ties an SSH name to the function that makes its record and the class that reports the
// name. Two names may share a fill function, as aes256-cbc and its Rijndael alias do.
struct CipherEntry {
  const char* name;
  EVP_CIPHER* (*fill)();
  std::unique_ptr<IKwSSH_v2_Cipher> (*make)(EVP_CIPHER*);
};

// Returns null when memory runs out; the constructor has not run then, and the record still
// belongs to the caller.
template <class C>
std::unique_ptr<IKwSSH_v2_Cipher> Make(EVP_CIPHER* record) {
  return std::unique_ptr<IKwSSH_v2_Cipher>(new (std::nothrow) C(record));
}

// Factory order.
const CipherEntry kCiphers[] = {
    {kAes256Ctr, FillAes256CtrDescriptor, Make<IKwSSH_v2_Cipher_aes256_ctr>},
    {kAes192Ctr, FillAes192CtrDescriptor, Make<IKwSSH_v2_Cipher_aes192_ctr>},
    {kAes128Ctr, FillAes128CtrDescriptor, Make<IKwSSH_v2_Cipher_aes128_ctr>},
    {kAes256Cbc, FillAes256CbcDescriptor, Make<IKwSSH_v2_Cipher_aes256_cbc>},
    {kRijndaelCbcAlias, FillAes256CbcDescriptor, Make<IKwSSH_v2_Cipher_rijndael_cbc>},
    {kAes192Cbc, FillAes192CbcDescriptor, Make<IKwSSH_v2_Cipher_aes192_cbc>},
    {kAes128Cbc, FillAes128CbcDescriptor, Make<IKwSSH_v2_Cipher_aes128_cbc>},
    {kBlowfishCbc, FillBlowfishCbcDescriptor, Make<IKwSSH_v2_Cipher_blowfish_cbc>},
    {k3desCbc, FillTripleDesCbcDescriptor, Make<IKwSSH_v2_Cipher_3des_cbc>},
    {kArcfour, FillArcfourDescriptor, Make<IKwSSH_v2_Cipher_arcfour>},
    {kCast128Cbc, FillCast128CbcDescriptor, Make<IKwSSH_v2_Cipher_cast128_cbc>},
};

}  // namespace

// For example, "AES256-CBC" matches the fourth row, and the object reports the table's spelling,
// "aes256-cbc".
std::unique_ptr<IKwSSH_v2_Cipher> CreateCipher(std::string_view name) {
  for (const CipherEntry& e : kCiphers) {
    if (!EqualsAsciiNoCase(name, e.name)) continue;
    EVP_CIPHER* record = e.fill();
    if (!record) return nullptr;
    auto cipher = e.make(record);
    // Without an object nobody owns the record, so it is released here.
    if (!cipher) EVP_CIPHER_meth_free(record);
    return cipher;
  }
  return nullptr;
}

bool DescribeCipherEngine(const IKwSSH_v2_Cipher* cipher, IKwWideString& text) {
  if (!cipher || !cipher->GetName()) return false;
  IKwCryptoProviderRef aes = IKwCryptoEngine::Get(IKwCryptoEngine::kAes);
  if (!aes) return false;
  // An available AES provider does not prove that this cipher runs on it, so the cipher's own
  // record is checked too.
  if (!IsProviderAesDescriptor(cipher->descriptor.get())) return false;
  IKwWideString name;
  if (!IKwCryptoEngine::GetProviderName(aes, name)) return false;
  // The text is touched only now, after the last check that can fail.
  text.Reassign(u"AES: ");
  text.AppendString(name);
  return true;
}

}  // namespace qvn
