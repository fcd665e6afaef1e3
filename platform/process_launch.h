#pragma once
// Starting another program without waiting for it.

#include <string>
#include <vector>

namespace qvn {

// Starts program (a path, or a name looked up in PATH) with the arguments
// and returns without waiting for it; it leaves no zombie behind. Each
// argument reaches the program as one argv entry, byte for byte: no shell
// is involved, so nothing in an argument is interpreted. The program's
// standard input is /dev/null. True when the program was started; false,
// with the last error set, when it was not found or could not be run.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace qvn
