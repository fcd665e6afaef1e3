/*
 * Converts between SSH algorithm names and preference bytes, where a byte is a name's position
 * within its group. The names share one flat table; Range gives a group's first entry and size,
 * and the lookups go through it, so an unknown group acts as an empty one. Text is parsed into
 * slots and slots are joined back into text, with kUnusedAlgorithmSlot marking the slots left
 * over.
 */
#include "ssh/algorithms/ssh2_algorithm_names.h"

#include <string>

#include "platform/code_page.h"
#include "ssh/codec/ascii_name.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_mac.h"

namespace qvn {

// The numbers in the comments are entry positions that Range and kSsh1CipherNames repeat, so
// adding a name means changing them too. Inserting one inside a group also shifts the meaning of
// preference bytes that were made earlier.
const char* const kSsh2AlgorithmNames[kSsh2AlgorithmTableSize] = {
    // 0: compression
    "none", "zlib", nullptr,
    // 3: MAC
    "hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96", "hmac-ripemd160", kRipemd160MacAlias, nullptr,
    // 10: cipher
    "aes128-cbc", "aes128-ctr", "3des-cbc", "blowfish-cbc", "cast128-cbc", "arcfour", "aes192-ctr", "aes256-ctr",
    "aes192-cbc", "aes256-cbc", kRijndaelCbcAlias, nullptr,
    // 22: host key
    "ssh-rsa", "ssh-dss", nullptr,
    // 25: key exchange
    "diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1", "diffie-hellman-group-exchange-sha1", nullptr,
    // 29: user authentication
    "password", "keyboard-interactive", "publickey", "hostbased", nullptr,
    // 34: SSH1 ciphers
    "blowfish", "3des", "des", nullptr,
};

// No group in Range covers these entries; the closing nullptr marks where the list ends.
const char* const* const kSsh1CipherNames = kSsh2AlgorithmNames + 34;

namespace {

struct GroupRange {
  int first;
  int size;
};

GroupRange Range(int group) {
  switch (group) {
    case kAlgorithmGroupUserAuth: return {29, 4};
    case kAlgorithmGroupKeyExchange: return {25, 3};
    case kAlgorithmGroupHostKey: return {22, 2};
    case kAlgorithmGroupCipher: return {10, 11};
    case kAlgorithmGroupMac: return {3, 6};
    case kAlgorithmGroupCompression: return {0, 2};
    default: return {0, 0};
  }
}

}  // namespace

int AlgorithmGroupSize(int group) { return Range(group).size; }

void FillDefaultAlgorithmPrefs(uint8_t* bytes, int n, int group) {
  if (!bytes || n <= 0) return;
  for (int i = 0; i < n; ++i) bytes[i] = kUnusedAlgorithmSlot;
  int size = Range(group).size;
  // For compression with n = 4 the slots become 0, 1, unused, unused.
  for (int i = 0; i < size && i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
}

int FindAlgorithmIndex(int group, std::string_view name) {
  GroupRange r = Range(group);
  for (int i = 0; i < r.size; ++i)
    if (EqualsAsciiNoCase(kSsh2AlgorithmNames[r.first + i], name)) return i;
  return -1;
}

const char* GetAlgorithmName(int index, int group) {
  GroupRange r = Range(group);
  return index >= 0 && index < r.size ? kSsh2AlgorithmNames[r.first + index] : nullptr;
}

void ParseAlgorithmPrefs(std::string_view text, uint8_t* out, int group, int n) {
  if (!out || n <= 0) return;
  for (int i = 0; i < n; ++i) out[i] = kUnusedAlgorithmSlot;
  int written = 0;
  while (written < n && !text.empty()) {
    size_t comma = text.find(',');
    std::string_view element = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (element.empty()) continue;
    int index = FindAlgorithmIndex(group, element);
    // Unknown names take no slot, so the known ones close up: "zlib,foo,none" for compression
    // gives 1, 0. Repeated names are kept.
    if (index >= 0) out[written++] = static_cast<uint8_t>(index);
  }
}

void JoinAlgorithmPrefs(const uint8_t* prefs, int n, int group, std::string& out) {
  out.clear();
  // The first unused slot ends the list, even if used ones follow; a position outside the group is
  // merely skipped.
  for (int i = 0; prefs && i < n && prefs[i] != kUnusedAlgorithmSlot; ++i) {
    const char* name = GetAlgorithmName(prefs[i], group);
    if (!name) continue;
    if (!out.empty()) out += ',';
    out += name;
  }
}

void BuildAlgorithmListTexts(int group, int count, IKwWideString& defaultText, IKwWideString& allNamesText) {
  defaultText.FreeBuffer();
  allNamesText.FreeBuffer();
  if (count > 0) {
    std::string joined;
    uint8_t slots[256];
    int n = count < 256 ? count : 256;
    FillDefaultAlgorithmPrefs(slots, n, group);
    JoinAlgorithmPrefs(slots, n, group, joined);
    defaultText.AssignMultiByte(joined.data(), static_cast<int32_t>(joined.size()), CP_ACP);
  }
  std::string all;
  // GetAlgorithmName returns nullptr just past the group's last name, which ends the loop.
  for (int i = 0; const char* name = GetAlgorithmName(i, group); ++i) {
    if (i) all += ',';
    all += name;
  }
  allNamesText.AssignMultiByte(all.data(), static_cast<int32_t>(all.size()), CP_ACP);
}

}  // namespace qvn
