#pragma once
// Whether a file the program saved reads back as the tree it was written
// from: loaded and written again, it gives its own bytes.

#include <string>

namespace qvn::fuzz {

bool RereadsAsWritten(const std::string& nativePath);

}  // namespace qvn::fuzz
