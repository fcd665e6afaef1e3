#pragma once
// A file or folder name that does not exist yet, for creating, copying and
// renaming profiles and profile folders.

#include "foundation/wide_string.h"

namespace qvn {

// Turns name into one that does not exist in folder (or, without a
// folder, as a path of its own) by adding or counting up a " (N)" suffix
// before the extension: "Profile.qvn" becomes "Profile (1).qvn", and with
// that taken "Profile (2).qvn"; "Profile (1).qvn" itself continues at 2.
// The extension is the given one (then name comes without it) or the part
// of the name from its last ".". After " (9999)" the count starts again on
// top of it: "x (9999) (1)". The result has the form name had: without the
// folder, and without the extension when that was given separately.
// False, name unchanged, when the folder is missing or unreadable (any
// answer other than "file not found").
bool MakeUniqueFileName(IKwWideString& name, const char16_t* folder, const char16_t* extension);

}  // namespace qvn
