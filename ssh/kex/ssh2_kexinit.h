#pragma once
// SSH_MSG_KEXINIT: the client's payload built from its preferences, and the
// name-lists read from the server's.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/byte_string.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"

namespace qvn {

inline constexpr size_t kKexInitCookieLength = 16;
// Message number, cookie, ten empty name-lists, first_kex_packet_follows and
// the reserved word.
inline constexpr size_t kKexInitFixedLength = 62;

// Byte 20, the cookie, the key-exchange, host-key, cipher, MAC and
// compression lists (each direction the same text), two empty language
// lists, first_kex_packet_follows 0 and reserved 0. out is replaced.
void BuildKexInitPayload(const IKwSsh2AlgorithmPrefs& prefs, const uint8_t (&cookie)[kKexInitCookieLength],
                         IKwByteString& out);

// The server's lists, as views into its payload. "Out" is client to server.
struct IKwSsh2KexInitLists {
  std::string_view keyExchange;
  std::string_view hostKey;
  std::string_view cipherOut, cipherIn;
  std::string_view macOut, macIn;
  std::string_view compressionOut, compressionIn;
};

// Reads a whole KEXINIT payload (from its message byte): every algorithm
// list must be present and not empty, the language lists, the flag and the
// reserved word must follow. False for anything shorter or malformed.
bool ParseKexInitLists(const uint8_t* payload, size_t length, IKwSsh2KexInitLists& out);

}  // namespace qvn
