#pragma once
// Writing a file whole without ever leaving a truncated one behind.
//
// The bytes go to a new temporary file in the same folder; Commit flushes it
// to disk and renames it over the target, so readers see either the old file
// or the complete new one, also after a crash or on a full disk. A writer
// that is destroyed without a successful Commit removes its temporary file
// and leaves the target as it was. The settings files, profiles and
// known-hosts files are all written this way.
//
// The target is replaced, not rewritten: a symbolic link at the target's
// name is replaced by the new regular file.

#include <cstddef>
#include <string>

namespace qvn {

enum class FileAccess {
  // A new file is readable as the user's umask allows (0666 less the
  // umask); a replaced file keeps the permission bits it had.
  Default,
  // Owner read/write only (0600): files that hold scrambled passwords.
  OwnerOnly,
};

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file next to path (UTF-8). False, with the last
  // error set, when the folder does not take a new file, or when the target
  // exists and may not be written (a read-only file is never replaced).
  bool Open(const std::string& path, FileAccess access = FileAccess::Default);
  // Appends bytes; loops over short writes. False (last error set) when the
  // disk refuses them; the writer is then failed and Commit gives false.
  bool Write(const void* data, size_t size);
  // Flushes, closes and renames over the target. False, with the last
  // error set and the target untouched, when any step failed.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
};

// Open + Write + Commit in one call.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         FileAccess access = FileAccess::Default);

}  // namespace qvn
