/*
 * Appends by reading the whole file into memory, adding the entry there and replacing the file in
 * one write, with the shared mutex held from the read to the write.
 */
#include "ssh/trust/known_hosts_append.h"

#include "foundation/byte_string.h"
#include "foundation/file_read.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "ssh/trust/known_hosts_file_lock.h"

namespace qvn {

int AppendKnownHost(const char16_t* path, const int32_t* lengths, const char* const* tokens, int count) {
  if (!path || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(KnownHostsFileMutex());
  IKwByteString content;
  if (!ReadFileBytes(path, content)) {
    uint32_t error = GetLastError();
    // Only a missing file counts as empty; going on after another error would replace unread
    // entries with this single one.
    if (error != ERROR_FILE_NOT_FOUND) return 0;
    content.Empty();
  }
  if (content.length > 0) {
    char last = content.GetString()[content.length - 1];
    if (last != '\n' && last != '\r') content.Append("\n");
  }
  for (int i = 0; i < count; ++i) {
    // Returning halfway leaves the file alone, since the entry exists only in memory.
    if (lengths[i] < 0 || !tokens[i]) return 0;
    if (i > 0) content.Append(" ");
    content.AppendBytes(tokens[i], lengths[i]);
  }
  content.Append("\n");
  return WriteFileAtomically(NativePath(path), content.GetString(), static_cast<size_t>(content.length)) ? 1 : 0;
}

}  // namespace qvn
