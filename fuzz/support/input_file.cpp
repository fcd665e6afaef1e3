#include "fuzz/support/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qvn::fuzz {

namespace {

[[noreturn]] void Fatal(const char* what) {
  std::perror(what);
  std::abort();
}

std::string& ProcessFolder() {
  static std::string folder;
  if (folder.empty()) {
    // A memory file system when there is one: the writers under test sync
    // their files, which costs a disk write per input elsewhere.
    const char* base = std::getenv("TMPDIR");
    std::error_code ignored;
    if (!base || !*base) base = std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/qvn-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fatal("mkdtemp");
    folder = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ProcessFolder(), ignored);
    });
  }
  return folder;
}

}  // namespace

InputFile::InputFile(const char* name) : path_(ProcessFolder() + "/" + name) {
  for (char c : path_) widePath_ += static_cast<char16_t>(static_cast<unsigned char>(c));
}

void InputFile::Write(const void* data, size_t n) {
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fatal("open");
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) Fatal("write");
    p += w;
    n -= size_t(w);
  }
  close(fd);
}

}  // namespace qvn::fuzz
