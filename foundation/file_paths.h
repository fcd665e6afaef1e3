#pragma once
// Small helpers for files, folders and file-name extensions. Paths use "/".

#include "foundation/wide_string.h"

namespace qvn {

// True when the path exists and is not a folder.
bool IsExistingFile(const char16_t* path);

// Creates the file, or cuts an existing one to length 0. False, with the
// last error set, when that is not possible.
bool CreateEmptyFile(const char16_t* path);

// Creates every missing folder of the path. Nothing for an empty path or
// one that exists; failures are ignored (callers meet them when they use
// the folder).
void CreateDirectoryPath(const char16_t* path);

// Cuts a final ".qvn" (any case) in place; gives the text.
const char16_t* StripProfileExtension(IKwWideString& text);

}  // namespace qvn
