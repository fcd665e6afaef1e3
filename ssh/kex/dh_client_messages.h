#pragma once
// The client's Diffie-Hellman messages as the server role reads them,
// through the bounded reader: the public value e (KEXDH_INIT,
// KEX_DH_GEX_INIT) and the group-exchange requests (the old form with one
// size, code 30, and KEX_DH_GEX_REQUEST with three, code 34). Nothing is read
// past a message's end.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ssh/kex/dh_group.h"

namespace qvn {

struct IKwDhInit {
  BignumPtr e;
  // mpint e with its length field, exactly as received: it enters the hash
  // in that form.
  std::span<const uint8_t> eField;
};

// The init message after its message byte: mpint e, whose length is not 0
// and lies within the message, and which is not negative (top bit of its
// first byte clear). Bytes after it are not looked at. The range of e is
// the caller's to judge.
bool ParseDhInit(const uint8_t* body, size_t length, IKwDhInit& out);

struct IKwDhGexRequest {
  uint8_t code = 0;  // 30 (old form) or 34
  uint32_t min = 0, n = 0, max = 0;
  // The request's part of the exchange hash: uint32 n for the old form,
  // uint32 min, n, max for the new one, with the values as read.
  uint8_t hashPart[12] = {};
  size_t hashPartLength = 0;
};

// A whole request from its message byte. A size with fewer than 4 bytes
// left reads as 0, and so does every size after it; the old form carries
// only n (min and max stay 0). False for any other message code.
bool ParseDhGexRequest(const uint8_t* message, size_t length, IKwDhGexRequest& out);

}  // namespace qvn
