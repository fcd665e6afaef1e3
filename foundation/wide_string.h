#pragma once
// IKwWideString: a growable UTF-16 text record.
//
// Growth is exact: when an operation needs more room than the capacity, the
// buffer is reallocated to exactly what that operation needs. A record
// without a buffer is a valid empty text, and after every change the unit
// after the last one is 0, so the buffer can be passed wherever a
// NUL-terminated text is expected. The allocation is capacity + 1 units.
// Buffers are wiped before they are freed or replaced, since a text may be a
// password.

#include <cstdint>

namespace qvn {

struct IKwWideString {
  char16_t* buffer = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  IKwWideString() = default;
  explicit IKwWideString(const char16_t* text);
  ~IKwWideString();
  IKwWideString(const IKwWideString&) = delete;
  IKwWideString& operator=(const IKwWideString&) = delete;
  IKwWideString(IKwWideString&& other) noexcept;
  IKwWideString& operator=(IKwWideString&& other) noexcept;

  // Reallocates to n units (plus the terminator), keeping the text.
  void Grow(int32_t n);
  // A buffer with room for at least n units; never an empty pointer.
  char16_t* GetBuffer(int32_t n);
  // n < 0: the length becomes the position of the first 0 unit.
  int32_t SetLength(int32_t n);
  const char16_t* GetString() const;
  bool IsEmpty() const { return length == 0 || !buffer; }

  int32_t Assign(const char16_t* text, int32_t n);
  IKwWideString& Reassign(const char16_t* text);
  void CopyFrom(const IKwWideString& other);
  void Append(const char16_t* text);
  void AppendChars(const char16_t* text, int32_t n);
  int32_t AppendChar(char16_t unit);
  void AppendString(const IKwWideString& other);
  // Appends the path separator unless the text already ends with one. The
  // separator is "/" on this platform; the name is kept from the Windows
  // layout, where it was "\".
  int32_t AppendBackslash();
  void Prepend(const char16_t* text, int32_t n);
  void Trim();

  void AppendMultiByte(const char* bytes, int32_t n, uint32_t codePage);
  void AppendMultiByteString(const char* bytes, uint32_t codePage);
  void AssignMultiByte(const char* bytes, int32_t n, uint32_t codePage);
  void AssignMultiByteString(const char* bytes, uint32_t codePage);
  IKwWideString& AssignAnsi(const char* bytes);

  // Swaps the extension. With oldExtension (given with its "."), the text
  // from the last "." must equal it ignoring case, or nothing changes and
  // the result is an empty pointer; the text is cut at that ".". Then
  // newExtension, when given, is appended. Gives the text.
  const char16_t* ReplaceExtension(const char16_t* oldExtension, const char16_t* newExtension);

  // The string-table text of an id; an unknown id gives the empty text.
  const char16_t* LoadString(uint32_t id);

  // Frees the buffer (wiped) and zeroes the fields.
  void FreeBuffer();
};

// The shared read-only empty text that GetString gives for a record without
// a buffer.
extern const char16_t kEmptyWideText[1];

}  // namespace qvn
