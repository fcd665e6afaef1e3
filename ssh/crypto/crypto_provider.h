#pragma once
// IKwCryptoProvider: one provider of the platform's cryptographic service,
// that is one OpenSSL 3 provider ("default", "legacy", "fips" where
// installed) loaded into a library context of its own, so that what it
// offers never mixes with the built-in library or with another provider.
//
// A provider is known by a name and a type number, as the options store it
// ("Name" and "Type", listed as "name,type"). Every OpenSSL provider carries
// the type of a full RSA/AES provider; a stored type that differs fails the
// acquisition, like naming a provider under the wrong type did before.
//
// Held by shared_ptr: cipher and MAC contexts keyed on a provider keep it
// loaded until they are freed, even when the options change meanwhile.

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvn {

// PROV_RSA_AES: the type number of every provider offered here.
inline constexpr uint32_t kCryptoProviderType = 24;

class IKwCryptoProvider {
 public:
  // Loads the provider into a fresh library context; null when the name or
  // the type is not one of this machine's providers, or loading fails.
  static std::shared_ptr<IKwCryptoProvider> Acquire(const std::string& name, uint32_t type);
  // Names of the providers that may load here: the built-in "default", then
  // every provider module of the library's module folder, in name order.
  static std::vector<std::string> CandidateNames();

  ~IKwCryptoProvider();
  IKwCryptoProvider(const IKwCryptoProvider&) = delete;
  IKwCryptoProvider& operator=(const IKwCryptoProvider&) = delete;

  const std::string& name() const { return name_; }
  uint32_t type() const { return type_; }
  OSSL_LIB_CTX* libctx() const { return libctx_; }

  // n random bytes from the provider's generator; false when it has none.
  bool GenerateRandom(uint8_t* out, size_t n) const;
  // The provider's AES in CBC or CTR mode for 16-, 24- or 32-byte keys;
  // null when it does not offer that size. Freed with EVP_CIPHER_free.
  EVP_CIPHER* FetchAes(int keyBytes, bool counterMode) const;
  // The provider's SHA-1; null when it has none. Freed with EVP_MD_free.
  EVP_MD* FetchSha1() const;

 private:
  IKwCryptoProvider(std::string name, uint32_t type, OSSL_LIB_CTX* libctx, OSSL_PROVIDER* provider)
      : name_(std::move(name)), type_(type), libctx_(libctx), provider_(provider) {}

  std::string name_;
  uint32_t type_;
  OSSL_LIB_CTX* libctx_;
  OSSL_PROVIDER* provider_;
};

using IKwCryptoProviderRef = std::shared_ptr<IKwCryptoProvider>;

}  // namespace qvn
