#pragma once
// The per-user registry: named values under "\"-separated keys, standing
// in for HKEY_CURRENT_USER. Values keep a type and their bytes exactly, as
// the registry does (REG_SZ text is UTF-16 with its terminator).
//
// The store is one text file, by default
// $XDG_CONFIG_HOME/Varnel/Quorvane/registry (UTF-8, one value a line):
//
//     [Software\Varnel\Quorvane]
//     HomeFolderPath=sz:/home/me/Documents
//     Other=hex(3):00ff10
//
// REG_SZ values that are well-formed text are written as "sz:" and the
// text; everything else as "hex(type):" and the bytes. "%" followed by two
// hex digits escapes bytes that would break a line ("%", "=", "[", "]",
// ";", "#" in names and keys, control bytes everywhere). Key and value
// names match without regard to case. Lines the store does not understand
// are kept as they are.
//
// Every call reads the file afresh; a change rewrites it whole through a
// temporary file and a rename (mode 0600), under a lock shared with other
// threads and processes, so concurrent writers never lose each other's
// values and a crash never leaves a truncated store.

#include <cstdint>
#include <string>

#include "platform/user_folders.h"

namespace qvn {

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

class RegistryStore {
 public:
  explicit RegistryStore(std::string file) : file_(std::move(file)) {}
  // The store of a user: configHome + "/Varnel/Quorvane/registry".
  static RegistryStore ForUser(const UserFolders& folders);

  const std::string& file() const { return file_; }

  // As RegQueryValueExW: on entry *size is the room at data (data may be
  // empty to ask for the size only); on return it is the value's size.
  // ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when there is no such value;
  // ERROR_MORE_DATA when the value does not fit (nothing copied).
  uint32_t QueryValue(const char16_t* key, const char16_t* name, uint32_t* type, void* data, uint32_t* size) const;
  // Creates or replaces the value. ERROR_SUCCESS or the error that kept the
  // store from being written (the store is then unchanged).
  uint32_t SetValue(const char16_t* key, const char16_t* name, uint32_t type, const void* data, uint32_t size);
  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there was no such value, or
  // the error that kept the store from being written.
  uint32_t DeleteValue(const char16_t* key, const char16_t* name);

  // Text values: the units of a REG_SZ (or REG_EXPAND_SZ) value up to its
  // first 0 unit. False when the value is missing or of another type.
  bool ReadString(const char16_t* key, const char16_t* name, std::u16string& out) const;
  // Stores text as REG_SZ with its terminator.
  uint32_t WriteString(const char16_t* key, const char16_t* name, const char16_t* text);

 private:
  std::string file_;
};

}  // namespace qvn
