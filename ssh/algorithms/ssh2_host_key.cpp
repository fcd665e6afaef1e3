/*
 * Holds the blob parsing and writing that the ssh-rsa and ssh-dss keys share, and creates those
 * keys by name. Key blobs and signature blobs both open with a key-type string, which must match
 * GetName before the rest is used. The base class has no name, so these helpers refuse to work for
 * it.
 */
#include "ssh/algorithms/ssh2_host_key.h"

#include <climits>
#include <cstring>

#include "ssh/codec/ascii_name.h"
#include "ssh/algorithms/ssh2_host_key_dss.h"
#include "ssh/algorithms/ssh2_host_key_rsa.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {
namespace {

constexpr size_t kNameLength = 7;

// Leaves the reader just past the type string, ready for the first number or the signature.
bool ReadKeyType(SshReader& reader, const char* name) {
  const uint8_t* type;
  uint32_t typeLength;
  if (!reader.ReadString(type, typeLength)) return false;
  return name && typeLength == kNameLength &&
         EqualsAsciiNoCase(std::string_view(reinterpret_cast<const char*>(type), typeLength), name);
}

}  // namespace

bool IKwSSH_v2_HostKey::ReadBlobNumbers(const uint8_t* blob, size_t length, KeyComponent* out, int count) const {
  SshReader reader(blob, length);
  if (!ReadKeyType(reader, GetName())) return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* data;
    uint32_t n;
    // The length must fit the signed 32-bit length of KeyComponent.
    if (!reader.ReadString(data, n) || n > INT32_MAX) return false;
    // Tested before zeros are stripped: 00 80 is positive and comes out as the single byte 80,
    // while a bare 80 is refused.
    if (n > 0 && (data[0] & 0x80)) return false;  // a negative mpint
    // Leading zero bytes carry no value, so a number of zero bytes only is
    // zero and counts as missing.
    while (n > 0 && data[0] == 0) ++data, --n;
    out[i] = KeyComponent{n ? data : nullptr, static_cast<int32_t>(n)};
  }
  return true;
}

bool IKwSSH_v2_HostKey::ReadSignatureBytes(const uint8_t* signature, size_t length, const uint8_t*& bytes,
                                           size_t& bytesLength) const {
  SshReader reader(signature, length);
  uint32_t n;
  if (!ReadKeyType(reader, GetName()) || !reader.ReadString(bytes, n) || n == 0) return false;
  bytesLength = n;
  return true;
}

bool IKwSSH_v2_HostKey::BeginBlob(IKwMemBlock& out, int32_t& offset) const {
  const char* name = GetName();
  if (!name || std::strlen(name) != kNameLength) return false;
  // 11 is the 4-byte length plus the 7-byte name; offset then tells the caller where the first
  // number goes.
  if (out.size < 11 && !out.Resize(0, 11)) return false;
  StoreUint32(out.data, kNameLength);
  std::memcpy(out.data + 4, name, kNameLength);
  offset = 11;
  return true;
}

std::unique_ptr<IKwSSH_v2_HostKey> CreateHostKey(const char* name) {
  if (!name) return nullptr;
  if (EqualsAsciiNoCase(name, "ssh-rsa")) return std::make_unique<IKwSSH_v2_HostKey_ssh_rsa>();
  if (EqualsAsciiNoCase(name, "ssh-dss")) return std::make_unique<IKwSSH_v2_HostKey_ssh_dss>();
  return nullptr;
}

}  // namespace qvn
