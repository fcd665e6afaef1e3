/*
 * Keeps a text in one owned heap buffer with its length and capacity. Append, Assign and CopyFrom
 * end in AppendChars, which makes room through Grow, copies the units and writes the terminator;
 * the code page conversions write into the buffer directly, and Prepend and LoadString build
 * replacement buffers of their own. Text passed in may lie in the record's own buffer, so several
 * methods test for that before they free or move anything.
 */
#include "foundation/wide_string.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/code_page.h"
#include "platform/secure_wipe.h"
#include "platform/string_compare.h"
#include "platform/string_table.h"

namespace qvn {

const char16_t kEmptyWideText[1] = {0};

namespace {

void FreeUnits(char16_t* buffer, int32_t capacity) {
  if (!buffer) return;
  // The whole allocation is wiped, not just the current length, because shortening a text leaves
  // old units behind its terminator; capacity 8 means 9 units, or 18 bytes.
  SecureWipe(buffer, (static_cast<size_t>(capacity) + 1) * sizeof(char16_t));
  delete[] buffer;
}

bool Inside(const char16_t* p, const char16_t* buffer, int32_t capacity) {
  // The upper bound is included, so a pointer to the terminator's slot also counts as ours.
  return buffer && p >= buffer && p <= buffer + capacity;
}

}  // namespace

IKwWideString::IKwWideString(const char16_t* text) { Append(text); }

IKwWideString::~IKwWideString() { FreeUnits(buffer, capacity); }

IKwWideString::IKwWideString(IKwWideString&& other) noexcept
    : buffer(std::exchange(other.buffer, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

IKwWideString& IKwWideString::operator=(IKwWideString&& other) noexcept {
  if (this != &other) {
    FreeUnits(buffer, capacity);
    buffer = std::exchange(other.buffer, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

void IKwWideString::FreeBuffer() {
  FreeUnits(buffer, capacity);
  buffer = nullptr;
  length = 0;
  capacity = 0;
}

void IKwWideString::Grow(int32_t n) {
  if (n < 0) n = 0;
  auto* fresh = new char16_t[static_cast<size_t>(n) + 1];
  // A smaller n cuts the text: "hello" with n 3 keeps "hel". The old buffer is freed only after
  // the copy, since freeing wipes it.
  int32_t keep = std::min(length, n);
  if (buffer && keep > 0) std::memcpy(fresh, buffer, static_cast<size_t>(keep) * sizeof(char16_t));
  fresh[keep] = 0;
  FreeUnits(buffer, capacity);
  buffer = fresh;
  length = keep;
  capacity = n;
}

char16_t* IKwWideString::GetBuffer(int32_t n) {
  if (n > capacity) {
    Grow(n);
  } else if (!buffer) {
    Grow(1);
  }
  return buffer;
}

int32_t IKwWideString::SetLength(int32_t n) {
  if (n < 0) {
    if (!buffer) {
      length = 0;
      return 0;
    }
    // Finds the end after units were written straight into the buffer; stopping at capacity keeps
    // the terminator inside the allocation.
    int32_t i = 0;
    while (i < capacity && buffer[i] != 0) ++i;
    length = i;
    buffer[i] = 0;
    return length;
  }
  if (n > capacity) Grow(n);
  length = n;
  if (buffer) buffer[length] = 0;
  return length;
}

const char16_t* IKwWideString::GetString() const { return buffer ? buffer : kEmptyWideText; }

int32_t IKwWideString::Assign(const char16_t* text, int32_t n) {
  if (text && Inside(text, buffer, capacity)) {
    // Assigning a part of our own text: move it to the front.
    int32_t offset = static_cast<int32_t>(text - buffer);
    // Only units before the current end count: with "abcdef", offset 2 and n 10, avail is 4 and
    // the text becomes "cdef".
    int32_t avail = length > offset ? length - offset : 0;
    if (n < 0) n = WideLength(text);
    n = std::min(n, avail);
    std::memmove(buffer, text, static_cast<size_t>(std::max(n, 0)) * sizeof(char16_t));
    length = std::max(n, 0);
    buffer[length] = 0;
    return length;
  }
  length = 0;
  if (buffer) buffer[0] = 0;
  if (text) {
    if (n < 0)
      Append(text);
    else if (n > 0)
      AppendChars(text, n);
  }
  return length;
}

IKwWideString& IKwWideString::Reassign(const char16_t* text) {
  if (text && Inside(text, buffer, capacity)) {
    // The copy comes first because FreeBuffer would wipe the units that text points to.
    IKwWideString copy(text);
    *this = std::move(copy);
    return *this;
  }
  FreeBuffer();
  Append(text);
  return *this;
}

void IKwWideString::CopyFrom(const IKwWideString& other) {
  if (&other == this) return;
  length = 0;
  if (buffer) buffer[0] = 0;
  AppendChars(other.buffer, other.length);
}

void IKwWideString::Append(const char16_t* text) {
  if (!text || !text[0]) return;
  AppendChars(text, WideLength(text));
}

void IKwWideString::AppendChars(const char16_t* text, int32_t n) {
  if (!text || n <= 0) return;
  int32_t needed = length + n;
  if (needed > capacity) {
    if (Inside(text, buffer, capacity)) {
      // The source is our own buffer, which Grow replaces.
      ptrdiff_t offset = text - buffer;
      // Grow keeps the units at the same positions, so the offset finds the source again: "ab"
      // appended to itself at capacity 2 needs 4 and gives "abab".
      Grow(needed);
      text = buffer + offset;
    } else {
      Grow(needed);
    }
  }
  std::memmove(buffer + length, text, static_cast<size_t>(n) * sizeof(char16_t));
  length = needed;
  buffer[length] = 0;
}

int32_t IKwWideString::AppendChar(char16_t unit) {
  AppendChars(&unit, 1);
  return length;
}

void IKwWideString::AppendString(const IKwWideString& other) {
  if (other.length <= 0 || !other.buffer) return;
  AppendChars(other.buffer, other.length);
}

int32_t IKwWideString::AppendBackslash() {
  if (length > 0 && buffer[length - 1] == u'/') return length;
  return AppendChar(u'/');
}

void IKwWideString::Prepend(const char16_t* text, int32_t n) {
  if (!text || !text[0] || n == 0) return;
  if (n < 0) n = WideLength(text);
  if (IsEmpty()) {
    if (Inside(text, buffer, capacity)) return;  // nothing of ours to prepend
    length = 0;
    AppendChars(text, n);
    return;
  }
  int32_t total = length + n;
  // The new text is put together before the old buffer is freed, so text may point into that
  // buffer.
  auto* fresh = new char16_t[static_cast<size_t>(total) + 1];
  std::memcpy(fresh, text, static_cast<size_t>(n) * sizeof(char16_t));
  std::memcpy(fresh + n, buffer, static_cast<size_t>(length) * sizeof(char16_t));
  fresh[total] = 0;
  FreeUnits(buffer, capacity);
  buffer = fresh;
  length = total;
  capacity = total;
}

void IKwWideString::Trim() {
  if (!buffer) return;
  // The end is cut first, so a text of blanks stops both scans at 0. For " ab " end is 3, start is
  // 1 and n is 2.
  int32_t end = length;
  while (end > 0 && buffer[end - 1] <= 0x20) --end;
  int32_t start = 0;
  while (start < end && buffer[start] <= 0x20) ++start;
  int32_t n = end - start;
  if (start > 0 && n > 0) std::memmove(buffer, buffer + start, static_cast<size_t>(n) * sizeof(char16_t));
  length = n;
  buffer[length] = 0;
}

void IKwWideString::AppendMultiByte(const char* bytes, int32_t n, uint32_t codePage) {
  if (!bytes || n < 1) return;
  // The first call only counts the units; the second fills exactly that room, and the terminator
  // is added by hand.
  int32_t count = MultiByteToWideChar(codePage, 0, bytes, n, nullptr, 0);
  if (count < 1) return;
  if (length + count > capacity) Grow(length + count);
  int32_t converted = MultiByteToWideChar(codePage, 0, bytes, n, buffer + length, count);
  length += converted;
  buffer[length] = 0;
}

void IKwWideString::AppendMultiByteString(const char* bytes, uint32_t codePage) {
  if (!bytes) return;
  AppendMultiByte(bytes, static_cast<int32_t>(std::strlen(bytes)), codePage);
}

void IKwWideString::AssignMultiByte(const char* bytes, int32_t n, uint32_t codePage) {
  length = 0;
  if (buffer) buffer[0] = 0;
  AppendMultiByte(bytes, n, codePage);
}

void IKwWideString::AssignMultiByteString(const char* bytes, uint32_t codePage) {
  length = 0;
  if (buffer) buffer[0] = 0;
  AppendMultiByteString(bytes, codePage);
}

IKwWideString& IKwWideString::AssignAnsi(const char* bytes) {
  FreeBuffer();
  AppendMultiByteString(bytes, GetACP());
  return *this;
}

const char16_t* IKwWideString::ReplaceExtension(const char16_t* oldExtension, const char16_t* newExtension) {
  if (oldExtension) {
    // dot ends one past the last ".": for "a.txt" it is 2, the compare starts at index 1 and the
    // text is cut to "a". Without a buffer it is 0, so the buffer is never read.
    int32_t dot = length;
    while (dot > 0 && buffer[dot - 1] != u'.') --dot;
    if (dot == 0 || lstrcmpiW(buffer + dot - 1, oldExtension) != 0) return nullptr;
    SetLength(dot - 1);
  }
  Append(newExtension);
  return GetString();
}

const char16_t* IKwWideString::LoadString(uint32_t id) {
  if (capacity == 0) Grow(128);
  int32_t n = LoadStringW(id, buffer, capacity);
  // A result that reaches capacity - 1 may have been cut, so the text is loaded again with 128
  // more units until it fits or capacity reaches 4096. A text of 127 units at capacity 128 takes
  // one more round.
  while (n >= capacity - 1 && capacity < 4096) {
    int32_t bigger = capacity + 128;
    auto* fresh = new char16_t[static_cast<size_t>(bigger) + 1];
    fresh[0] = 0;
    FreeUnits(buffer, capacity);
    buffer = fresh;
    capacity = bigger;
    n = LoadStringW(id, buffer, capacity);
  }
  length = n;
  if (length < capacity) {
    // Gives spare room back; if this allocation fails, the larger buffer stays in use.
    auto* exact = new (std::nothrow) char16_t[static_cast<size_t>(length) + 1];
    if (exact) {
      std::memcpy(exact, buffer, static_cast<size_t>(length) * sizeof(char16_t));
      FreeUnits(buffer, capacity);
      buffer = exact;
      capacity = length;
    }
  }
  buffer[length] = 0;
  return buffer;
}

}  // namespace qvn
