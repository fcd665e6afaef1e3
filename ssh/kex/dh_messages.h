#pragma once
// The server's Diffie-Hellman messages, read through the bounded reader:
// the reply (KEXDH_REPLY, KEX_DH_GEX_REPLY) and the group of a group
// exchange (KEX_DH_GEX_GROUP). Nothing is read past a message's end.

#include <cstddef>
#include <cstdint>

#include "ssh/kex/dh_group.h"

namespace qvn {

struct IKwDhReply {
  const uint8_t* hostKeyBlob = nullptr;  // K_S
  uint32_t hostKeyBlobLength = 0;
  const uint8_t* fField = nullptr;  // mpint f with its length field, as received
  size_t fFieldLength = 0;
  const uint8_t* signature = nullptr;
  uint32_t signatureLength = 0;
  BignumPtr f;
};

// The reply after its message byte: string K_S, mpint f (not empty), string
// signature. False when a field is missing or runs past the end.
bool ParseDhReply(const uint8_t* body, size_t length, IKwDhReply& out);

// The group after its message byte: mpint p, mpint g, each present in full;
// the body must not be empty. The numbers are not judged here.
bool ParseDhGexGroup(const uint8_t* body, size_t length, IKwDhGroup& out);

}  // namespace qvn
