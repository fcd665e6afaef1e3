#pragma once
// IKwSSH_v2_HostKey: the server's host key of one key exchange. It reads the
// key blob K_S, checks the server's signature over the exchange hash and
// writes the blob back (for the known-hosts file). The base class holds no
// key and refuses everything; the leaves are "ssh-rsa" and "ssh-dss".

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/mem_block.h"
#include "ssh/crypto/key_component.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn {

class IKwSSH_v2_HostKey {
 public:
  IKwSSH_v2_HostKey() = default;
  virtual ~IKwSSH_v2_HostKey() = default;
  IKwSSH_v2_HostKey(const IKwSSH_v2_HostKey&) = delete;
  IKwSSH_v2_HostKey& operator=(const IKwSSH_v2_HostKey&) = delete;

  // The wire name; none in the base class.
  virtual const char* GetName() const { return nullptr; }
  // 1 when the signature blob (string key type, string signature) is a
  // valid signature over the data.
  virtual int VerifySignature(const uint8_t* signature, size_t signatureLength, const uint8_t* data,
                              size_t dataLength) {
    (void)signature, (void)signatureLength, (void)data, (void)dataLength;
    return 0;
  }
  // Writes the key blob into `out` (grown as needed); 1 on success.
  virtual int WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) {
    (void)out, (void)outLength, (void)outName;
    return 0;
  }
  // Takes the key from a blob (string key type, then the numbers); 1 when
  // the blob was taken. A refused blob leaves the key held before.
  virtual int ReadBlob(const uint8_t* blob, size_t length) {
    (void)blob, (void)length;
    return 0;
  }

 protected:
  // Reads the 7-byte key-type string (equal to the own name, ASCII case
  // ignored) and `count` mpints into `out`. Every number must be present in
  // full and not negative; leading zero bytes are dropped, so a zero comes
  // out without bytes whichever way it was written.
  bool ReadBlobNumbers(const uint8_t* blob, size_t length, KeyComponent* out, int count) const;
  // The signature bytes of a signature blob whose key type is the own name.
  bool ReadSignatureBytes(const uint8_t* signature, size_t length, const uint8_t*& bytes, size_t& bytesLength) const;
  // The start of a blob: uint32 7 and the name.
  bool BeginBlob(IKwMemBlock& out, int32_t& offset) const;
};

// A new host-key object for "ssh-rsa" or "ssh-dss" (ASCII case ignored),
// without a key; none for any other name.
std::unique_ptr<IKwSSH_v2_HostKey> CreateHostKey(const char* name);

}  // namespace qvn
