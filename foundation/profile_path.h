#pragma once
// A profile's name as the rest of the program gives it (the recent list, the
// command line, the address book): folders and the profile joined by "/", or
// by "\" in names written on Windows.

#include <string>
#include <vector>

namespace qvn {

// The components of the text, split at "/" and "\", empty ones (from
// repeated or leading separators) left out.
std::vector<std::u16string> SplitProfilePath(const char16_t* text);

}  // namespace qvn
