/*
 * Keeps an array of separately allocated texts that it owns, with the splitting and sorting that
 * work on it. Adding copies the text and grows the slot array when it is full; sorting rearranges
 * the pointers and leaves the texts where they are. Failed allocations are reported by Add's
 * result, not by an exception.
 */
#include "foundation/string_array.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/wide_string.h"
#include "foundation/wide_text.h"
#include "platform/code_page.h"
#include "platform/string_compare.h"

namespace qvn {

// The source is left empty, so its destructor does not free the texts that moved here.
IKwStringArray::IKwStringArray(IKwStringArray&& other) noexcept
    : items(std::exchange(other.items, nullptr)),
      count(std::exchange(other.count, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

IKwStringArray& IKwStringArray::operator=(IKwStringArray&& other) noexcept {
  if (this != &other) {
    RemoveAll();
    items = std::exchange(other.items, nullptr);
    count = std::exchange(other.count, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

void IKwStringArray::RemoveAll() {
  if (items) {
    for (int32_t i = count - 1; i >= 0; --i) FreeWideText(items[i]);
    delete[] items;
  }
  items = nullptr;
  count = 0;
  capacity = 0;
}

void IKwStringArray::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity) return;
  if (n == 0) {
    RemoveAll();
    return;
  }
  // The new slots are allocated before any text is freed, so a failure leaves the array as it was.
  auto** fresh = new (std::nothrow) char16_t*[static_cast<size_t>(n)];
  if (!fresh) return;
  for (int32_t i = count - 1; i >= n; --i) FreeWideText(items[i]);
  if (count > n) count = n;
  for (int32_t i = 0; i < count; ++i) fresh[i] = items[i];
  for (int32_t i = count; i < n; ++i) fresh[i] = nullptr;
  delete[] items;
  items = fresh;
  capacity = n;
}

int IKwStringArray::Add(const char16_t* text) {
  // Rounds count + 1 up to a multiple of 16: count 0 asks for 16 slots, count 16 for 32. If
  // growing fails, the capacity check below refuses the text.
  if (count >= capacity) SetCapacity((count + 1 + 15) / 16 * 16);
  if (!text || count >= capacity) return 0;
  int32_t n = WideLength(text);
  auto* copy = new (std::nothrow) char16_t[static_cast<size_t>(n) + 1];
  if (!copy) return 0;
  std::memcpy(copy, text, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
  items[count++] = copy;
  return 1;
}

int32_t IKwStringArray::SplitCommaList(const char16_t* text, IKwStringArray& array) {
  // Copied before the array is emptied, because the loop writes terminators over the commas;
  // "a,,b" gives two items.
  IKwWideString copy(text);
  array.RemoveAll();
  char16_t* p = copy.buffer;
  if (!p) return 0;
  char16_t* end = p + copy.length;
  while (p < end) {
    char16_t* comma = p;
    while (comma < end && *comma != u',') ++comma;
    *comma = 0;  // the terminator or the comma
    if (comma > p && !array.Add(p)) break;
    p = comma + 1;
  }
  return array.count;
}

int CompareStrings(const void* a, const void* b) {
  // qsort passes pointers to the slots, so one dereference is needed to reach the text.
  return lstrcmpW(*static_cast<char16_t* const*>(a), *static_cast<char16_t* const*>(b));
}

int CompareStringsNoCase(const void* a, const void* b) {
  return lstrcmpiW(*static_cast<char16_t* const*>(a), *static_cast<char16_t* const*>(b));
}

void SortStringArray(IKwStringArray& array, int (*compare)(const void*, const void*)) {
  if (array.count > 1) std::qsort(array.items, static_cast<size_t>(array.count), sizeof(char16_t*), compare);
}

}  // namespace qvn
