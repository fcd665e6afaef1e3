#pragma once
// ReadDerElement: one element of DER data (tag, length, value), read through
// the bounded reader. Lengths stay unsigned and must fit in what remains, so
// a forged length can neither turn negative nor point past the data.

#include <cstddef>
#include <cstdint>

#include "ssh/crypto/key_component.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn {

struct DerElement {
  uint32_t tagNumber = 0;
  // The top three bits of the first tag byte: class and constructed flag.
  uint8_t classBits = 0;
  const uint8_t* value = nullptr;
  size_t length = 0;
};

inline constexpr uint32_t kDerSequence = 16;

// Reads one element at the cursor and moves the cursor past its value.
// Refuses an indefinite length (0x80), a long form of more than 4 length
// bytes, a tag number that overflows 32 bits or runs past the data, and a
// value longer than the bytes that remain.
bool ReadDerElement(SshReader& cursor, DerElement& out);

// Reads `count` elements in a row into the components that `slots` names
// (the INTEGERs of a DER private key after its version; tags are not
// checked). Fails when any of them is missing or malformed.
bool ReadDerComponents(const uint8_t* data, size_t length, KeyComponent* out, const int* slots, int count);

// The header of a DER private key: the outer SEQUENCE must fit in the data
// and begin with a version element of length 1 and value 0. Gives the
// bytes after the version, up to the end of the SEQUENCE (anything after it,
// such as a cipher's block padding, is ignored).
bool SkipDerKeyHeader(const uint8_t* data, size_t length, const uint8_t*& body, size_t& bodyLength);

}  // namespace qvn
