#pragma once
// The two text comparisons the program sorts and matches with, standing in
// for lstrcmpW and lstrcmpiW. Pinned rule (the same on every machine, no
// locale involved):
//   - lstrcmpiW compares the texts code point by code point after simple case
//     folding (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals
//     fold to their small letters);
//   - lstrcmpW orders first as lstrcmpiW does; texts that differ only in case
//     are ordered at the first unit where they differ, small letter first,
//     as a word sort does ("apple" < "Apple" < "banana").
// Both return -1, 0 or 1. An empty pointer compares as the empty text.

namespace qvn {

int lstrcmpW(const char16_t* a, const char16_t* b);
int lstrcmpiW(const char16_t* a, const char16_t* b);

// The simple lower-case form of one code point under the rule above.
char32_t FoldCase(char32_t c);

}  // namespace qvn
