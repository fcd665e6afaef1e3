/*
 * Turns the known-hosts files of a folder into sorted rows and later takes the lines of deleted
 * rows out of those files again. Loading and saving split the content with the same
 * ForEachKnownHostsLine, so the line text kept in a row can be compared directly with the lines
 * found when saving. Saving holds the known-hosts mutex over all its reads and writes, while
 * loading takes no lock.
 */
#include "ssh/trust/known_hosts_list.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/byte_string.h"
#include "foundation/file_paths.h"
#include "foundation/file_read.h"
#include "foundation/wide_string.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "ssh/trust/known_hosts_file_lock.h"

namespace qvn {
namespace {

struct KnownHostsFile {
  KnownHostFileKind kind;
  const char16_t* name;
};

constexpr KnownHostsFile kFiles[] = {{kKnownHostsSsh1, kKnownHostsSsh1File}, {kKnownHostsSsh2, kKnownHostsSsh2File}};

IKwWideString FilePath(const char16_t* folder, const char16_t* name) {
  IKwWideString path;
  path.Reassign(folder ? folder : u"");
  if (path.length == 0 || path.GetString()[path.length - 1] != u'/') path.Append(u"/");
  path.Append(name);
  return path;
}

}  // namespace

// The content "a\r\nb" gives the calls ("a", "a\r\n") and ("b", "b"). A final LF does not produce
// an extra empty line, and empty content produces no call.
void ForEachKnownHostsLine(std::string_view content,
                           const std::function<void(std::string_view line, std::string_view whole)>& f) {
  size_t pos = 0;
  while (pos < content.size()) {
    size_t lf = content.find('\n', pos);
    size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
    std::string_view whole = content.substr(pos, end - pos);
    std::string_view line = whole;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line, whole);
    pos = end;
  }
}

namespace {

std::string_view View(const IKwByteString& bytes) {
  return std::string_view(bytes.GetString(), static_cast<size_t>(bytes.length));
}

// toRemove maps a line's text to the number of copies still to take out, and the counts go down as
// lines are dropped. True also means there was nothing to do.
bool RemoveLines(const IKwWideString& path, std::map<std::string, int>& toRemove) {
  IKwByteString content;
  if (!ReadFileBytes(path.GetString(), content)) {
    uint32_t error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  std::string kept;
  kept.reserve(static_cast<size_t>(content.length));
  bool removed = false;
  ForEachKnownHostsLine(View(content), [&](std::string_view line, std::string_view whole) {
    auto it = toRemove.find(std::string(line));
    // With two identical lines in the file and one deleted row, the count is 1: the first copy
    // goes, the second finds 0 and stays.
    if (it != toRemove.end() && it->second > 0) {
      --it->second;
      removed = true;
      return;
    }
    kept.append(whole);
  });
  if (!removed) return true;
  return WriteFileAtomically(NativePath(path.GetString()), kept.data(), kept.size());
}

}  // namespace

bool LoadKnownHostRows(const char16_t* sshFolder, bool ssh2Only, std::vector<KnownHostRow>& rows) {
  rows.clear();
  bool ok = true;
  for (const KnownHostsFile& file : kFiles) {
    if (ssh2Only && file.kind == kKnownHostsSsh1) continue;
    IKwWideString path = FilePath(sshFolder, file.name);
    if (!IsExistingFile(path.GetString())) continue;
    IKwByteString content;
    if (!ReadFileBytes(path.GetString(), content)) {
      // Rows already read from an earlier file are kept and still sorted below, so rows can hold a
      // partial list when the result is false.
      ok = false;
      break;
    }
    ForEachKnownHostsLine(View(content), [&](std::string_view line, std::string_view) {
      KnownHostRow row;
      if (DescribeKnownHostLine(file.kind, line, row)) rows.push_back(std::move(row));
    });
  }
  // The stable sort keeps rows that compare equal in reading order, so for the same host and port
  // the known_hosts entries stay ahead of those from known_hosts2.
  std::stable_sort(rows.begin(), rows.end(), KnownHostRowLess);
  return ok;
}

bool SaveKnownHostsWithout(const char16_t* sshFolder, bool ssh2Only, std::vector<KnownHostRow>& deleted) {
  std::lock_guard<std::mutex> lock(KnownHostsFileMutex());
  for (const KnownHostsFile& file : kFiles) {
    if (ssh2Only && file.kind == kKnownHostsSsh1) continue;
    std::map<std::string, int> toRemove;
    for (const KnownHostRow& row : deleted) {
      if (row.kind == file.kind) ++toRemove[row.line];
    }
    // Without deleted rows of this kind the file is not even read.
    if (toRemove.empty()) continue;
    if (!RemoveLines(FilePath(sshFolder, file.name), toRemove)) return false;
    std::erase_if(deleted, [&](const KnownHostRow& row) { return row.kind == file.kind; });
  }
  return true;
}

}  // namespace qvn
