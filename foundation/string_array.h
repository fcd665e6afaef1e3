#pragma once
// IKwStringArray: an array of owned UTF-16 texts, grown in steps of 16 slots.

#include <cstdint>

namespace qvn {

struct IKwStringArray {
  char16_t** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  IKwStringArray() = default;
  ~IKwStringArray() { RemoveAll(); }
  IKwStringArray(const IKwStringArray&) = delete;
  IKwStringArray& operator=(const IKwStringArray&) = delete;
  IKwStringArray(IKwStringArray&& other) noexcept;
  IKwStringArray& operator=(IKwStringArray&& other) noexcept;

  void RemoveAll();
  void SetCapacity(int32_t n);
  // 1 when a copy of the text was added, 0 otherwise.
  int Add(const char16_t* text);
  const char16_t* operator[](int32_t i) const { return items[i]; }

  // Splits at "," into non-empty items (nothing is trimmed); returns the count.
  static int32_t SplitCommaList(const char16_t* text, IKwStringArray& array);
};

// qsort comparators over item pointers: lstrcmpW and lstrcmpiW of the texts.
int CompareStrings(const void* a, const void* b);
int CompareStringsNoCase(const void* a, const void* b);

// Sorts the items in place with one of the comparators above.
void SortStringArray(IKwStringArray& array, int (*compare)(const void*, const void*));

}  // namespace qvn
