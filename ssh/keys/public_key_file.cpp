/*
 * Loads a public key from a text file as a binary blob. The first word picks the form: a known key
 * type leads to the one-line reader, a leading part of the block's opening line to the block
 * reader. Both share one file reader, so each goes on where the last token ended, and both report
 * success through file.blobLength. ReadPublicKeyFile then judges that length, takes the key type
 * from the blob itself and sets the final status.
 */
#include "ssh/keys/public_key_file.h"

#include <cstring>

#include "foundation/base64.h"
#include "platform/code_page.h"
#include "ssh/codec/base64_file_reader.h"
#include "ssh/codec/file_token_reader.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn {
namespace {

constexpr char kBlockBeginLine[] = "---- BEGIN SSH2 PUBLIC KEY ----";

bool Equals(const uint8_t* data, int32_t length, const char* text) {
  return static_cast<size_t>(length) == std::strlen(text) && std::memcmp(data, text, static_cast<size_t>(length)) == 0;
}

bool Contains(const uint8_t* data, int32_t length, char c) {
  return std::memchr(data, c, static_cast<size_t>(length)) != nullptr;
}

// The one-line form after its key type: the Base64 blob, then the rest of
// the same line as the comment.
void ReadOneLineKey(IKwPublicKeyFile& file, ByteFileReader& reader) {
  file.status = kKeyFileInvalidData;
  int32_t length = 0;
  TokenPlace place;
  if (!ReadTokenFromFile(reader, file.blob, 0, length, TokenMode::Word, &place) || length == 0) return;
  // With a null target the decoded bytes replace the text in the same block, which is where
  // ReadPublicKeyFile later parses them.
  int32_t decoded = Base64Decode(reinterpret_cast<char*>(file.blob.data), nullptr, length);
  file.blobLength = decoded > 0 ? decoded : 0;
  if (place.lineEndAfter) return;  // no comment: the next line is not one
  IKwMemBlock comment;
  int32_t commentLength = 0;
  if (ReadTokenFromFile(reader, comment, 0, commentLength, TokenMode::RestOfLine) && commentLength > 0)
    file.comment.AssignMultiByte(reinterpret_cast<const char*>(comment.data), commentLength, CP_UTF8);
}

// The RFC 4716 block after its first token "----".
void ReadBlock(IKwPublicKeyFile& file, ByteFileReader& reader, int32_t firstLength) {
  // Skips what the first token already matched. After "----" (4 bytes) and the space, "BEGIN SSH2
  // PUBLIC KEY ----" is left to compare with the rest of the line.
  const char* rest = kBlockBeginLine + firstLength;
  while (*rest == ' ') ++rest;
  IKwMemBlock line;
  int32_t length = 0;
  if (!ReadTokenFromFile(reader, line, 0, length, TokenMode::RestOfLine) ||
      !Equals(line.data, length, rest))
    return;
  // The opening line matched, so a failure from here on means bad data and no longer an unknown
  // format.
  file.status = kKeyFileInvalidData;
  file.blobLength = 0;
  // Headers ("Tag: value", continued while a line ends in "\") come first.
  bool continued = false;
  for (;;) {
    if (!ReadTokenFromFile(reader, file.blob, 0, length, TokenMode::Line) || length == 0) return;
    // Base64 text has no colon, which tells headers from data. A continuation line may lack one
    // too, so the backslash of the line before it has to be remembered.
    bool header = continued || Contains(file.blob.data, length, ':');
    continued = file.blob.data[length - 1] == '\\';
    if (!header) break;
  }
  // The loop has already taken the first Base64 line into file.blob; passing its length keeps that
  // line from being lost.
  Base64FileSource source{&reader, length, 0};
  file.blobLength = ReadBase64FromFile(source, file.blob);
}

}  // namespace

void FreePublicKeyFile(IKwPublicKeyFile& file) {
  file.comment.FreeBuffer();
  file.keyType.Release();
  file.blob.Free();
  file.blobLength = 0;
}

bool ReadPublicKeyFile(IKwPublicKeyFile& file, const char16_t* path) {
  file.blob.Free();
  file.blobLength = 0;
  file.keyType.Empty();
  file.comment.Assign(nullptr, 0);
  file.status = kKeyFileLoaded;
  ByteFileReader reader;
  if (!path || !reader.Open(path)) {
    file.status = kKeyFileCannotOpen;
    return false;
  }
  file.status = kKeyFileUnknownFormat;
  IKwMemBlock token;
  int32_t length = 0;
  if (ReadTokenFromFile(reader, token, 0, length, TokenMode::Word)) {
    if (Equals(token.data, length, "ssh-rsa") || Equals(token.data, length, "ssh-dss")) {
      ReadOneLineKey(file, reader);
    } else if (length > 0 && length <= 31 && std::memcmp(token.data, kBlockBeginLine, static_cast<size_t>(length)) == 0) {
      ReadBlock(file, reader, length);
    }
  }
  if (reader.failed()) file.blobLength = 0;
  reader.Close();

  // An SSH string starts with a 4-byte length, so 4 bytes or fewer hold no key type. If the string
  // is malformed, keyType stays empty and the result is still true.
  if (file.blobLength > 4) {
    SshReader blob(file.blob.data, static_cast<size_t>(file.blobLength));
    const uint8_t* type;
    uint32_t typeLength;
    if (blob.ReadString(type, typeLength))
      file.keyType.Assign(reinterpret_cast<const char*>(type), static_cast<int32_t>(typeLength));
    file.status = kKeyFileLoaded;
    return true;
  }
  file.blobLength = 0;
  return false;
}

}  // namespace qvn
