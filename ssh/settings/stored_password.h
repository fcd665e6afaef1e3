#pragma once
// Scrambling of the passwords that profiles and the options file store (the
// auto-login password, the proxy password): Blowfish-CBC with a zero IV over
// the UTF-16 units of the text, a zero unit and zero units up to a whole
// block, keyed with the MD5 digest of the pass phrase. The caller turns the
// scrambled units into hex text for the file (HexEncodeWide) and back
// (HexDecodeWide).
//
// The pass phrase is a per-user setting whose default is the value that
// existing files were written with.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "platform/user_folders.h"

namespace qvn {

inline constexpr char kDefaultStoredPasswordPassPhrase[] = "k7Wq-Ld2#Zp9vE1!xNbR";
// The name of the setting in the per-user store, under the program's key
// (Software\Varnel\Quorvane).
inline constexpr char16_t kStoredPasswordPassPhraseValue[] = u"StoredPasswordPassPhrase";

// The pass phrase in use (UTF-8): the setting when the user's store holds a
// non-empty text, else the default.
void GetStoredPasswordPassPhrase(IKwByteString& out, const UserFolders& folders);
void GetStoredPasswordPassPhrase(IKwByteString& out);

// Blowfish-CBC in place over length bytes (a multiple of 8), zero IV, key
// MD5(pass phrase). False for a length that is not a whole number of blocks.
bool CryptWithPassphrase(const char* passPhrase, size_t passPhraseLength, uint8_t* buffer, size_t length,
                         bool encrypt);

// Enciphering: the text becomes its scrambled units (a multiple of 4).
// Deciphering: the scrambled units become the password. A text that does
// not decipher to a password followed by zero units only (a wrong pass
// phrase, or a damaged file) gives false and an empty text: noise is never
// handed on as a password.
bool ScrambleStoredPassword(IKwWideString& text, bool encrypt);
bool ScrambleStoredPassword(IKwWideString& text, bool encrypt, const char* passPhrase, size_t passPhraseLength);

// The password as a profile or the options file stores it: scrambled, then
// hex text (HexEncodeWide). An empty password is stored as the empty text.
void EncodeStoredPassword(const char16_t* password, IKwWideString& out);

// A stored password attribute (hex text of the scrambled units) to the 8-bit
// ANSI password; an empty or absent text, or one that does not decipher,
// gives an empty password.
void DecodeStoredPassword(const char16_t* hex, IKwByteString& out);
// The same to the UTF-16 password (what the settings grids show).
void DecodeStoredPassword(const char16_t* hex, IKwWideString& out);

}  // namespace qvn
