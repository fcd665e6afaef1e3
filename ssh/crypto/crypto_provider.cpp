/*
 * Loads an OpenSSL provider by name into a library context of its own and fetches algorithms
 * through that context. A name must pass a character check and appear in the list built from the
 * module folder before any load is tried. The object owns both the provider and the context, and
 * cipher or digest objects it hands out belong to the caller.
 */
#include "ssh/crypto/crypto_provider.h"

#include <dirent.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvn {

namespace {

// The folder the library loads provider modules from ($OPENSSL_MODULES wins,
// as it does inside the library).
std::string ModulesFolder() {
  const char* env = std::getenv("OPENSSL_MODULES");
  if (env && *env) return env;
  const char* dir = OpenSSL_version(OPENSSL_MODULES_DIR);
  // The text reads MODULESDIR: "path".
  if (!dir) return {};
  std::string text = dir;
  size_t open = text.find('"');
  size_t close = text.rfind('"');
  // Text with fewer than two quotes is used as it stands.
  if (open == std::string::npos || close == open) return text;
  return text.substr(open + 1, close - open - 1);
}

// Plain provider names only: a name never steers the library to a path.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

}  // namespace

std::vector<std::string> IKwCryptoProvider::CandidateNames() {
  std::vector<std::string> names{"default"};
  std::vector<std::string> modules;
  std::string folder = ModulesFolder();
  if (DIR* d = folder.empty() ? nullptr : opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string file = e->d_name;
      // The size test keeps a bare ".so" from giving an empty name. "legacy.so" yields "legacy",
      // while a file ending in ".so.3" is passed over.
      if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) {
        std::string name = file.substr(0, file.size() - 3);
        if (IsPlainName(name)) modules.push_back(name);
      }
    }
    closedir(d);
  }
  // The order readdir gives is unspecified, so sorting makes the list stable; "default" stays in
  // front because the modules are appended after it, and a default.so is not listed twice.
  std::sort(modules.begin(), modules.end());
  for (auto& m : modules)
    if (std::find(names.begin(), names.end(), m) == names.end()) names.push_back(m);
  return names;
}

std::shared_ptr<IKwCryptoProvider> IKwCryptoProvider::Acquire(const std::string& name, uint32_t type) {
  if (type != kCryptoProviderType || !IsPlainName(name)) return nullptr;
  // The folder is read again on each call, so a module installed while the program runs can be
  // acquired.
  auto known = CandidateNames();
  if (std::find(known.begin(), known.end(), name) == known.end()) return nullptr;
  OSSL_LIB_CTX* libctx = OSSL_LIB_CTX_new();
  if (!libctx) return nullptr;
  OSSL_PROVIDER* provider = OSSL_PROVIDER_load(libctx, name.c_str());
  if (!provider) {
    OSSL_LIB_CTX_free(libctx);
    return nullptr;
  }
  // The constructor is private, which rules out make_shared. From here the destructor releases the
  // provider and the context.
  return std::shared_ptr<IKwCryptoProvider>(new IKwCryptoProvider(name, type, libctx, provider));
}

IKwCryptoProvider::~IKwCryptoProvider() {
  // The provider must be unloaded before the context it was loaded into is freed.
  OSSL_PROVIDER_unload(provider_);
  OSSL_LIB_CTX_free(libctx_);
}

bool IKwCryptoProvider::GenerateRandom(uint8_t* out, size_t n) const {
  // Comparing with 1 matters because the library reports some failures as a negative number, which
  // would count as true.
  return RAND_bytes_ex(libctx_, out, n, 0) == 1;
}

EVP_CIPHER* IKwCryptoProvider::FetchAes(int keyBytes, bool counterMode) const {
  const char* name = nullptr;
  switch (keyBytes) {
    case 16: name = counterMode ? "AES-128-CTR" : "AES-128-CBC"; break;
    case 24: name = counterMode ? "AES-192-CTR" : "AES-192-CBC"; break;
    case 32: name = counterMode ? "AES-256-CTR" : "AES-256-CBC"; break;
    default: return nullptr;
  }
  return EVP_CIPHER_fetch(libctx_, name, nullptr);
}

EVP_MD* IKwCryptoProvider::FetchSha1() const { return EVP_MD_fetch(libctx_, "SHA1", nullptr); }

}  // namespace qvn
