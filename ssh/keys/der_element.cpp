/*
 * Reads DER elements through a bounded cursor and uses them to open a private key.
 * SkipDerKeyHeader checks the outer SEQUENCE and version and gives the body, whose numbers
 * ReadDerComponents can then place in key slots. Values are not copied: the results point into the
 * caller's data, which must outlive them.
 */
#include "ssh/keys/der_element.h"

#include <climits>

namespace qvn {

bool ReadDerElement(SshReader& cursor, DerElement& out) {
  uint8_t first;
  if (!cursor.ReadByte(first)) return false;
  // A first byte of 0x30 splits into class bits 0x20 (constructed) and tag 16, a SEQUENCE.
  out.classBits = first & 0xE0;
  uint32_t tag = first & 0x1F;
  if (tag == 0x1F) {
    // High tag number: 7 bits per byte while the top bit is set.
    tag = 0;
    uint8_t b;
    do {
      if (!cursor.ReadByte(b)) return false;
      // Tested before the shift, since a tag above 0x1FFFFFF would lose its top bits.
      if (tag > (UINT32_MAX >> 7)) return cursor.Fail();
      tag = (tag << 7) | (b & 0x7F);
    } while (b & 0x80);
  }
  out.tagNumber = tag;

  uint8_t lengthByte;
  if (!cursor.ReadByte(lengthByte)) return false;
  uint32_t length = lengthByte;
  if (lengthByte >= 0x80) {
    size_t count = lengthByte & 0x7F;
    if (count == 0 || count > 4) return cursor.Fail();
    const uint8_t* bytes;
    if (!cursor.ReadBytes(count, bytes)) return false;
    length = 0;
    // Big-endian: the bytes 82 01 0A give count 2 and length 1 * 256 + 10 = 266.
    for (size_t i = 0; i < count; ++i) length = (length << 8) | bytes[i];
  }
  out.length = length;
  return cursor.ReadBytes(length, out.value);
}

bool ReadDerComponents(const uint8_t* data, size_t length, KeyComponent* out, const int* slots, int count) {
  SshReader cursor(data, length);
  for (int i = 0; i < count; ++i) {
    DerElement element;
    // A component holds its length as a signed 32-bit number, so larger values are refused before
    // the cast.
    if (!ReadDerElement(cursor, element) || element.length > INT32_MAX) return false;
    out[slots[i]] = KeyComponent{element.length ? element.value : nullptr, static_cast<int32_t>(element.length)};
  }
  return true;
}

bool SkipDerKeyHeader(const uint8_t* data, size_t length, const uint8_t*& body, size_t& bodyLength) {
  SshReader outer(data, length);
  DerElement sequence;
  if (!ReadDerElement(outer, sequence) || sequence.tagNumber != kDerSequence) return false;
  SshReader inner(sequence.value, sequence.length);
  DerElement version;
  // The length is tested first so that value[0] is known to exist.
  if (!ReadDerElement(inner, version) || version.length != 1 || version.value[0] != 0) return false;
  body = inner.Position();
  bodyLength = inner.Remaining();
  return true;
}

}  // namespace qvn
