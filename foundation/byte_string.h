#pragma once
// IKwByteString: a growable byte record for 8-bit text and binary data
// (packets, key blobs, file contents), with the rules of IKwWideString:
// exact growth, a missing buffer reads as the empty text, and a 0 byte is
// always kept after the last one. Buffers are wiped before they are freed or
// replaced, since the bytes may be a password or a key.

#include <cstdint>

namespace qvn {

struct IKwByteString {
  char* buffer = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  IKwByteString() = default;
  explicit IKwByteString(const char* text);
  ~IKwByteString();
  IKwByteString(const IKwByteString&) = delete;
  IKwByteString& operator=(const IKwByteString&) = delete;
  IKwByteString(IKwByteString&& other) noexcept;
  IKwByteString& operator=(IKwByteString&& other) noexcept;

  // Frees the buffer (wiped); the record is empty without a buffer.
  void Release();
  void Grow(int32_t n);
  char* GetBuffer(int32_t n);
  int32_t SetLength(int32_t n);
  const char* GetString() const;
  // The bytes as unsigned, for protocol code.
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(GetString()); }
  bool IsEmpty() const { return length == 0 || !buffer; }
  void Empty();

  void Assign(const char* bytes, int32_t n);
  void AssignCString(const char* text);
  void ResetTo(const char* text);
  void CopyFrom(const IKwByteString& other);
  void AppendBytes(const void* bytes, int32_t n);
  void AppendFill(uint8_t value, int32_t n);
  void Append(const char* text);
  void AppendCString(const char* text) { Append(text); }
  void AppendWide(const char16_t* text, int32_t n, uint32_t codePage);
  void AppendWideString(const char16_t* text, uint32_t codePage);
  int32_t AssignWide(const char16_t* text, int32_t n, uint32_t codePage);
  // Replaces the text with the local time as "(YYYY/MM/DD, hh:mm:ss)".
  void SetLocalTimeStamp();
};

extern const char kEmptyByteText[1];

}  // namespace qvn
