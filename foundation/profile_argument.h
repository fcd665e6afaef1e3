#pragma once
// The profile or folder named on the command line.

#include "foundation/wide_string.h"

namespace qvn {

// Takes the first argument of the command line (the text of the arguments
// after the program name): leading blanks are skipped; a double quote
// starts an argument that runs to the next double quote (or the end),
// otherwise the argument is the whole rest, blanks included. 1 when it
// names an existing file, or does so once ".qvn" is appended (out then
// carries the extension); otherwise 0 with out holding the argument as
// written. An empty command line gives 0 and leaves out alone.
int ResolveProfileArgument(const char16_t* commandLine, IKwWideString& out);

}  // namespace qvn
