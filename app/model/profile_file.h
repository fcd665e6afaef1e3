#pragma once
// ProfileFile: the profile editor's file. Load fills the grid and the port
// list from it; Save reads the file again, applies the grid and the list to
// that fresh tree and writes it back whole, so elements and attributes the
// editor does not know survive. The file is written atomically and readable
// by its owner only (it holds the scrambled password).
//
// A file that exists but cannot be read is never rebuilt from the grid
// alone: it opens with the defaults, and Save refuses to write over it.

#include <cstdint>
#include <string>

#include "app/model/grid_item.h"
#include "app/model/port_map_list.h"

namespace qvn {

enum class ProfileReadStatus {
  kRead,        // the file was read (an empty file too: what New creates)
  kMissing,     // no such file: a new profile with the defaults
  kUnreadable,  // it exists but could not be read (the last error says why)
};

class ProfileFile {
 public:
  explicit ProfileFile(std::u16string path) : path_(std::move(path)) {}

  const std::u16string& path() const { return path_; }
  ProfileReadStatus status() const { return status_; }
  // The error of a failed read or save.
  uint32_t error() const { return error_; }

  // Either may be absent.
  ProfileReadStatus Load(IKwGrid* grid, PortMapList* ports);
  // False, with error() set, when the file could not be read at load or now,
  // or when writing failed; the file is then as it was.
  bool Save(IKwGrid* grid, const PortMapList* ports);

 private:
  std::u16string path_;
  ProfileReadStatus status_ = ProfileReadStatus::kMissing;
  uint32_t error_ = 0;
};

// The editor's title: the file name without a final ".qvn" (any case),
// then " | Edit"; just "Edit" without a name.
std::u16string ProfileEditorTitle(const char16_t* path);

}  // namespace qvn
