/*
 * Finds a free file name by splitting the wanted one into folder, stem and extension, then testing
 * candidates with a rising number until one is not found. The name is written only on success.
 * Nothing is created here, so the result holds for the moment of the test.
 */
#include "foundation/unique_file_name.h"

#include <cstdio>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/wide_to_int.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

void AppendCount(IKwWideString& text, uint32_t n) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, " (%u)", n);
  text.AppendMultiByteString(suffix, CP_UTF8);
}

}  // namespace

bool MakeUniqueFileName(IKwWideString& name, const char16_t* folder, const char16_t* extension) {
  IKwWideString stem;
  int32_t prefix = 0;
  if (folder && folder[0]) {
    stem.Append(folder);
    stem.AppendBackslash();
    prefix = stem.length;
  }
  stem.AppendString(name);

  // Only the last component counts for "." and "(".
  int32_t nameStart = stem.length;
  while (nameStart > prefix && stem.buffer[nameStart - 1] != u'/') --nameStart;

  IKwWideString ext;
  if (extension) {
    ext.Append(extension);
  } else {
    int32_t dot = stem.length;
    while (dot > nameStart && stem.buffer[dot - 1] != u'.') --dot;
    if (dot > nameStart) {
      // dot is one past the ".", so the extension keeps its dot: "a.qvn" splits into "a" and
      // ".qvn".
      ext.AppendChars(stem.buffer + dot - 1, stem.length - dot + 1);
      stem.SetLength(dot - 1);
    }
  }

  // A " (N)" at the end of the stem continues counting from N.
  uint32_t n = 0;
  if (stem.length > nameStart && stem.buffer[stem.length - 1] == u')') {
    int32_t open = stem.length - 1;
    while (open > nameStart && stem.buffer[open - 1] != u'(') --open;
    --open;  // at the "(", or before nameStart when there is none
    if (open > nameStart && stem.buffer[open] == u'(' && stem.buffer[open - 1] == u' ') {
      IKwWideString digits;
      // Leaves out both brackets: in "x (12)" open is 2 and the length 6, so two characters are
      // copied.
      digits.AppendChars(stem.buffer + open + 1, stem.length - open - 2);
      int32_t value = _wtoi(digits.GetString());
      if (value >= 1 && value <= 9999) {
        n = static_cast<uint32_t>(value);
        stem.SetLength(open - 1);
      }
    }
  }

  IKwWideString candidate;
  for (;;) {
    candidate.CopyFrom(stem);
    if (n > 0) AppendCount(candidate, n);
    candidate.AppendString(ext);
    if (GetFileAttributesW(candidate.GetString()) == INVALID_FILE_ATTRIBUTES) {
      // Another error does not show that the name is free, so the search stops instead of using
      // it.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
      break;
    }
    // Moving " (9999)" into the stem and restarting at 1 keeps the number at four digits or fewer.
    if (n == 9999) {
      AppendCount(stem, 9999);
      n = 0;
    }
    ++n;
  }

  // Drops the folder in front and, if the caller gave the extension separately, that too.
  int32_t keep = candidate.length - prefix - (extension ? ext.length : 0);
  name.Assign(candidate.GetString() + prefix, keep);
  return true;
}

}  // namespace qvn
