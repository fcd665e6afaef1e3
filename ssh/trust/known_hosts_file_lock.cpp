/*
 * Hands out one process-wide mutex, constructed on the first call.
 */
#include "ssh/trust/known_hosts_file_lock.h"

namespace qvn {

std::mutex& KnownHostsFileMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace qvn
