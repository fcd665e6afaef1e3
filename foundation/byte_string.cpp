/*
 * Keeps 8-bit data in one owned block of capacity + 1 bytes, the extra one for the closing 0.
 * Appending grows the block to the exact size needed, then moves length and terminator forward;
 * Assign and CopyFrom reuse the present block where it is large enough. Assign, ResetTo and
 * AppendBytes also accept a source inside the record's own block. Code that fills the block itself
 * calls GetBuffer first and SetLength afterwards.
 */
#include "foundation/byte_string.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/code_page.h"
#include "platform/secure_wipe.h"

namespace qvn {

const char kEmptyByteText[1] = {0};

namespace {

void FreeBytes(char* buffer, int32_t capacity) {
  if (!buffer) return;
  SecureWipe(buffer, static_cast<size_t>(capacity) + 1);
  delete[] buffer;
}

bool Inside(const void* p, const char* buffer, int32_t capacity) {
  auto* c = static_cast<const char*>(p);
  return buffer && c >= buffer && c <= buffer + capacity;
}

}  // namespace

IKwByteString::IKwByteString(const char* text) { Append(text); }

IKwByteString::~IKwByteString() { FreeBytes(buffer, capacity); }

IKwByteString::IKwByteString(IKwByteString&& other) noexcept
    : buffer(std::exchange(other.buffer, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

IKwByteString& IKwByteString::operator=(IKwByteString&& other) noexcept {
  if (this != &other) {
    FreeBytes(buffer, capacity);
    buffer = std::exchange(other.buffer, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

void IKwByteString::Release() {
  FreeBytes(buffer, capacity);
  buffer = nullptr;
  length = 0;
  capacity = 0;
}

// Also shrinks: text beyond n is cut. The new block is allocated before the old one is touched, so
// the record is unchanged if new throws.
void IKwByteString::Grow(int32_t n) {
  if (n < 0) n = 0;
  auto* fresh = new char[static_cast<size_t>(n) + 1];
  int32_t keep = std::min(length, n);
  if (buffer && keep > 0) std::memcpy(fresh, buffer, static_cast<size_t>(keep));
  fresh[keep] = 0;
  FreeBytes(buffer, capacity);
  buffer = fresh;
  length = keep;
  capacity = n;
}

// With no block and n = 0 it still allocates one, so the caller gets a writable pointer. The
// length does not follow what the caller writes until SetLength is called.
char* IKwByteString::GetBuffer(int32_t n) {
  if (n > capacity) {
    Grow(n);
  } else if (!buffer) {
    Grow(1);
  }
  return buffer;
}

int32_t IKwByteString::SetLength(int32_t n) {
  // A negative n means the caller wrote a 0-terminated text: the length becomes the place of the
  // first 0, so "abc" in a block of capacity 16 gives 3. With no 0 found, the text fills the whole
  // capacity.
  if (n < 0) {
    if (!buffer) {
      length = 0;
      return 0;
    }
    auto* zero = static_cast<const char*>(std::memchr(buffer, 0, static_cast<size_t>(capacity)));
    length = zero ? static_cast<int32_t>(zero - buffer) : capacity;
    buffer[length] = 0;
    return length;
  }
  if (n > capacity) Grow(n);
  length = n;
  if (buffer) buffer[length] = 0;
  return length;
}

const char* IKwByteString::GetString() const { return buffer ? buffer : kEmptyByteText; }

void IKwByteString::Empty() {
  length = 0;
  if (buffer) buffer[0] = 0;
}

void IKwByteString::Assign(const char* bytes, int32_t n) {
  // Handled before Empty, which would reset the length and put a 0 on the first byte. With "hello"
  // held and bytes at its third character, n = -1 finds 3 bytes available and moves "llo" to the
  // front; the ranges may overlap, hence memmove.
  if (bytes && Inside(bytes, buffer, capacity)) {
    int32_t offset = static_cast<int32_t>(bytes - buffer);
    int32_t avail = length > offset ? length - offset : 0;
    if (n < 0) n = static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(avail)));
    n = std::min(n, avail);
    std::memmove(buffer, bytes, static_cast<size_t>(std::max(n, 0)));
    length = std::max(n, 0);
    buffer[length] = 0;
    return;
  }
  Empty();
  if (!bytes) return;
  if (n < 0)
    Append(bytes);
  else if (n > 0)
    AppendBytes(bytes, n);
}

void IKwByteString::AssignCString(const char* text) {
  Assign(text, text ? -1 : 0);
}

void IKwByteString::ResetTo(const char* text) {
  // Release would free the very text that is to be kept, so it is copied out first.
  if (text && Inside(text, buffer, capacity)) {
    IKwByteString copy(text);
    *this = std::move(copy);
    return;
  }
  Release();
  Append(text);
}

void IKwByteString::CopyFrom(const IKwByteString& other) {
  if (&other == this) return;
  Empty();
  AppendBytes(other.buffer, other.length);
}

void IKwByteString::AppendBytes(const void* bytes, int32_t n) {
  if (!bytes || n <= 0) return;
  int32_t needed = length + n;
  if (needed > capacity) {
    if (Inside(bytes, buffer, capacity)) {
      // Grow frees the old block, so the source is remembered as an offset and found again in the
      // new one.
      ptrdiff_t offset = static_cast<const char*>(bytes) - buffer;
      Grow(needed);
      bytes = buffer + offset;
    } else {
      Grow(needed);
    }
  }
  std::memmove(buffer + length, bytes, static_cast<size_t>(n));
  length = needed;
  buffer[length] = 0;
}

void IKwByteString::AppendFill(uint8_t value, int32_t n) {
  if (n <= 0) return;
  if (length + n > capacity) Grow(length + n);
  std::memset(buffer + length, value, static_cast<size_t>(n));
  length += n;
  buffer[length] = 0;
}

void IKwByteString::Append(const char* text) {
  if (!text || !text[0]) return;
  AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void IKwByteString::AppendWide(const char16_t* text, int32_t n, uint32_t codePage) {
  if (!text || n <= 0) return;
  int32_t count = WideCharToMultiByte(codePage, 0, text, n, nullptr, 0);
  if (count < 1) return;
  if (length + count > capacity) Grow(length + count);
  int32_t converted = WideCharToMultiByte(codePage, 0, text, n, buffer + length, count);
  length += converted;
  buffer[length] = 0;
}

void IKwByteString::AppendWideString(const char16_t* text, uint32_t codePage) {
  if (!text) return;
  AppendWide(text, WideLength(text), codePage);
}

int32_t IKwByteString::AssignWide(const char16_t* text, int32_t n, uint32_t codePage) {
  Empty();
  if (!text) return 0;
  if (n < 0) n = WideLength(text);
  if (n <= 0) return 0;
  int32_t converted = 0;
  // Tries the present block first. A size of 0 would make the call return the needed size instead
  // of converting, so capacity 0 skips it; a result of 0 leads to measuring and a new block.
  if (capacity > 0) converted = WideCharToMultiByte(codePage, 0, text, n, buffer, capacity);
  if (converted <= 0) {
    int32_t count = WideCharToMultiByte(codePage, 0, text, n, nullptr, 0);
    if (count < 1) return 0;
    auto* fresh = new char[static_cast<size_t>(count) + 1];
    FreeBytes(buffer, capacity);
    buffer = fresh;
    capacity = count;
    converted = WideCharToMultiByte(codePage, 0, text, n, buffer, capacity);
  }
  length = converted;
  buffer[length] = 0;
  return length;
}

}  // namespace qvn
