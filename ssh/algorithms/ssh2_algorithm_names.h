#pragma once
// The engine's SSH2 algorithm vocabulary: fixed groups of wire names. The
// position of a name in its group is its index; preference records store
// indexes, never names, and the index order is also the default preference
// order. Names compare without regard to ASCII case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/wide_string.h"

namespace qvn {

// Group codes of the helpers below; any other code is an empty group.
inline constexpr int kAlgorithmGroupUserAuth = 1;
inline constexpr int kAlgorithmGroupKeyExchange = 2;
inline constexpr int kAlgorithmGroupHostKey = 3;
inline constexpr int kAlgorithmGroupCipher = 4;
inline constexpr int kAlgorithmGroupMac = 5;
inline constexpr int kAlgorithmGroupCompression = 6;

// Marks a preference slot not in use.
inline constexpr uint8_t kUnusedAlgorithmSlot = 0xFF;

// The flat table: every group in turn, each ending with a null entry:
// compression 0-1, MAC 3-8, cipher 10-20, host key 22-23, key exchange
// 25-27, user authentication 29-32, SSH1 ciphers 34-36.
inline constexpr int kSsh2AlgorithmTableSize = 38;
extern const char* const kSsh2AlgorithmNames[kSsh2AlgorithmTableSize];
// The SSH1 client's cipher names ("blowfish", "3des", "des"), null-ended.
extern const char* const* const kSsh1CipherNames;

// Number of names in a group (0 for an unknown code).
int AlgorithmGroupSize(int group);

// n bytes set to 0xFF, then 0, 1, 2 ... for the group's names while fewer
// than n are written.
void FillDefaultAlgorithmPrefs(uint8_t* bytes, int n, int group);

// Index of the name in the group (whole name, ASCII case ignored); -1 when
// absent.
int FindAlgorithmIndex(int group, std::string_view name);

// The group's name at the index; null past the end or for an unknown group.
const char* GetAlgorithmName(int index, int group);

// A comma list of names into n index bytes: the bytes are set to 0xFF, then
// every known name is appended in the order given (blanks are not trimmed,
// empty elements and unknown names are skipped, duplicates are kept) until
// n indexes are written or the text ends.
void ParseAlgorithmPrefs(std::string_view text, uint8_t* out, int group, int n);

// The wire names of a group of preference bytes (at most n, up to the first
// 0xFF) joined by ",", in preference order and in the table's spelling.
void JoinAlgorithmPrefs(const uint8_t* prefs, int n, int group, std::string& out);

// For the profile editor: the default preference with count slots and every
// name of the group, both as comma lists in index order. Both are emptied
// first.
void BuildAlgorithmListTexts(int group, int count, IKwWideString& defaultText, IKwWideString& allNamesText);

}  // namespace qvn
