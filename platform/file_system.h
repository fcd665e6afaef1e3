#pragma once
// The file-system calls the foundation library is written against, over
// POSIX. Paths are UTF-16 inside the program and UTF-8 on disk; the path
// separator is "/". Every call that fails sets the thread's last error
// (platform/win_error.h) to the Windows code that callers test for.

#include <cstdint>
#include <string>

namespace qvn {

inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The UTF-8 form of a UTF-16 path (empty for an empty pointer).
std::string NativePath(const char16_t* path);
// The UTF-16 form of a UTF-8 path.
std::u16string WidePath(const std::string& path);

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything
// else that exists (symbolic links are followed), INVALID_FILE_ATTRIBUTES
// when nothing is there. As on Windows, a missing entry in an existing
// folder gives ERROR_FILE_NOT_FOUND and a missing folder on the way gives
// ERROR_PATH_NOT_FOUND.
uint32_t GetFileAttributesW(const char16_t* path);

// Creates one folder (mode 0777 less the umask); false with the last error
// set when it cannot (ERROR_ALREADY_EXISTS when something is there).
bool CreateDirectoryW(const char16_t* path);

// Sets the last error from errno and returns false.
bool FailFromErrno();

}  // namespace qvn
