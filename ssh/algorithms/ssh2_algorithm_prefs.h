#pragma once
// IKwSsh2AlgorithmPrefs: one session's SSH2 algorithm preferences as index
// bytes into the algorithm name groups (0xFF marks a slot not in use), and
// the key-file names of the "publickey" and "hostbased" methods. The profile
// reader fills it; the key exchange and user authentication read it.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

struct IKwSsh2AlgorithmPrefs {
  uint8_t userAuth[5];
  uint8_t keyExchange[3];
  uint8_t hostKey[2];
  uint8_t cipher[11];
  uint8_t mac[7];
  uint8_t compression[2];
  IKwWideString publicKeyFile;  // empty: every key of the key folder
  IKwWideString hostBasedKeyFile;

  IKwSsh2AlgorithmPrefs() { Clear(); }
  IKwSsh2AlgorithmPrefs(const IKwSsh2AlgorithmPrefs&) = delete;
  IKwSsh2AlgorithmPrefs& operator=(const IKwSsh2AlgorithmPrefs&) = delete;

  // Every slot unused, no key-file names.
  void Clear() {
    for (auto& b : userAuth) b = 0xFF;
    for (auto& b : keyExchange) b = 0xFF;
    for (auto& b : hostKey) b = 0xFF;
    for (auto& b : cipher) b = 0xFF;
    for (auto& b : mac) b = 0xFF;
    for (auto& b : compression) b = 0xFF;
    publicKeyFile.FreeBuffer();
    hostBasedKeyFile.FreeBuffer();
  }
};

}  // namespace qvn
