#pragma once
// KeyComponent: one number of a key as it was found in a file or blob,
// before it becomes a big number. Arrays of components are indexed:
//   RSA: 0 n, 1 e, 2 d, 3 p, 4 q, 5 dmp1, 6 dmq1, 7 iqmp
//   DSA: 0 p, 1 q, 2 g, 3 x (private), 4 y (public)

#include <cstdint>

#include "ssh/crypto/openssl_handles.h"

namespace qvn {

struct KeyComponent {
  // Big-endian unsigned magnitude, or none.
  const uint8_t* data = nullptr;
  // The byte count of data; without data, a positive length stands for the
  // small number equal to it (a public exponent read as a plain number).
  int32_t length = 0;

  bool HasBytes() const { return data != nullptr && length > 0; }
};

enum RsaComponent { kRsaN, kRsaE, kRsaD, kRsaP, kRsaQ, kRsaDmp1, kRsaDmq1, kRsaIqmp, kRsaComponentCount };
enum DsaComponent { kDsaP, kDsaQ, kDsaG, kDsaX, kDsaY, kDsaComponentCount };

// The number a component stands for; none when the library cannot allocate.
BignumPtr ComponentToBignum(const KeyComponent& component);

}  // namespace qvn
