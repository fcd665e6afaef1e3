#pragma once
// InputFile: a file in a folder of this process (under TMPDIR, else
// /dev/shm or /tmp; removed at exit) that a target rewrites with each
// input, for readers that take a path (key files, known-hosts files).

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvn::fuzz {

class InputFile {
 public:
  // name: the file's name inside the process's folder.
  explicit InputFile(const char* name);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Replaces the file's contents.
  void Write(const void* data, size_t n);
  // The path as the readers take it.
  const char16_t* path() const { return widePath_.c_str(); }
  const std::string& nativePath() const { return path_; }

 private:
  std::string path_;
  std::u16string widePath_;
};

}  // namespace qvn::fuzz
