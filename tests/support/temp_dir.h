#pragma once
// A folder under $TMPDIR that lives as long as the object and is removed with
// everything in it afterwards.

#include <string>

namespace qvn::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes bytes to path()/name, creating parent folders; returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// How many entries (files, folders) a folder holds.
int EntriesIn(const std::string& folder);

}  // namespace qvn::test
