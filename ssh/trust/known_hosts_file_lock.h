#pragma once
// KnownHostsFileMutex: held by everything in the program that rewrites a
// known-hosts file. A file is rewritten whole (read, changed, renamed over
// the old one), so a session thread that appends an accepted key and the
// known-hosts dialog that removes lines would otherwise each write back what
// they read and lose the other's change.

#include <mutex>

namespace qvn {

std::mutex& KnownHostsFileMutex();

}  // namespace qvn
