/*
 * Cuts a byte stream into tokens in two stages: leading bytes of 0x20 and below are dropped, then
 * the bytes that the mode accepts are stored from the caller's offset on. The byte that ends a
 * token is already taken from the reader, so the next call starts after it. TokenPlace is how the
 * caller learns whether a line end was passed on the way.
 */
#include "ssh/codec/file_token_reader.h"

namespace qvn {
namespace {

constexpr int32_t kGrowStep = 128;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

bool Takes(TokenMode mode, int c) {
  if (mode == TokenMode::Word) return c > 0x20;
  return c >= 0x20;
}

}  // namespace

uint8_t* ReadTokenFromFile(ByteFileReader& file, IKwMemBlock& buffer, int32_t offset, int32_t& outLength,
                           TokenMode mode, TokenPlace* place) {
  outLength = 0;
  TokenPlace where;
  if (offset < 0 || offset > kMaxFileToken) {
    file.MarkFailed();
    return nullptr;
  }
  if (buffer.size < offset + kGrowStep && !buffer.Resize(offset, offset + kGrowStep)) return nullptr;

  int c = file.Next();
  // Leading bytes: RestOfLine stays on its line.
  while (c >= 0 && c <= 0x20) {
    if (IsLineEnd(c)) {
      if (mode == TokenMode::RestOfLine) {
        where.lineEndAfter = true;
        if (place) *place = where;
        return buffer.data;
      }
      where.lineEndBefore = true;
    }
    c = file.Next();
  }
  if (c < 0) {
    where.lineEndAfter = true;
    if (place) *place = where;
    return mode == TokenMode::RestOfLine && !file.failed() ? buffer.data : nullptr;
  }

  int32_t length = 0;
  while (c >= 0 && Takes(mode, c)) {
    if (offset + length >= buffer.size) {
      if (length >= kMaxFileToken || !buffer.Resize(offset + length, buffer.size + kGrowStep)) {
        // The mark keeps a token cut short here from passing for a whole one.
        file.MarkFailed();
        break;
      }
    }
    buffer.data[offset + length++] = static_cast<uint8_t>(c);
    c = file.Next();
  }
  where.lineEndAfter = c < 0 || IsLineEnd(c);
  outLength = length;
  if (place) *place = where;
  return buffer.data;
}

// Call this only while lineEndAfter is false: a token that finished its line has consumed the line
// end, and this would then drop the following line.
void SkipRestOfLine(ByteFileReader& file) {
  int c;
  do {
    c = file.Next();
  } while (c >= 0 && !IsLineEnd(c));
}

}  // namespace qvn
