/*
 * Runs the native file and folder choosers and turns their answers into UTF-16 paths. Each DoModal
 * clears its earlier result before showing the dialog, so a cancelled run leaves nothing stale
 * behind, and returns 1 only with a result filled in. File paths pass through SplitSelection; a
 * folder must first pass IsFileSystemFolder.
 */
#include "ui/file_dialogs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "platform/file_system.h"
#include "ui/wx_text.h"

namespace qvn {

std::vector<FileFilter> DefaultFileFilter() {
  // The label says "*.*" as it always did; the pattern is "*", since "*.*"
  // would hide every name without a dot here.
  return {{u"All Files (*.*)", u"*"}};
}

wxString BuildWildcard(const std::vector<FileFilter>& filters) {
  wxString out;
  for (const FileFilter& f : filters) {
    if (!out.empty()) out += "|";
    out += ToWxString(f.first) + "|" +
           ToWxString(f.second);
  }
  return out;
}

// A single path stays whole in names and leaves folder empty. "/k/a" and "/k/b" give folder "/k"
// and names "a", "b"; the folder is taken from the first path alone.
FileSelection SplitSelection(const std::vector<std::u16string>& paths) {
  FileSelection out;
  if (paths.size() == 1) {
    out.names.push_back(paths[0]);
    return out;
  }
  for (const std::u16string& p : paths) {
    size_t slash = p.find_last_of(u'/');
    // For "/a" the slash itself is kept, so the folder is "/" and not empty.
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : p.substr(0, slash == 0 ? 1 : slash);
    if (out.names.empty()) out.folder = folder;
    out.names.push_back(slash == std::u16string::npos ? p : p.substr(slash + 1));
  }
  return out;
}

CFileDialogEx::CFileDialogEx(wxWindow* parent) : parent_(parent) {}

int CFileDialogEx::DoModal() {
  paths.clear();
  selection = FileSelection();
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (allowMultiSelect ? wxFD_MULTIPLE : 0);
  wxFileDialog dialog(parent_, ToWxString(title),
                      ToWxString(initialFolder), wxEmptyString,
                      BuildWildcard(filters.empty() ? DefaultFileFilter() : filters), style);
  if (dialog.ShowModal() != wxID_OK) return 2;
  wxArrayString chosen;
  if (allowMultiSelect) {
    dialog.GetPaths(chosen);
  } else {
    chosen.Add(dialog.GetPath());
  }
  for (const wxString& p : chosen) paths.push_back(ToU16String(p));
  if (paths.empty()) return 2;
  selection = SplitSelection(paths);
  return 1;
}

bool IsFileSystemFolder(const char16_t* path) {
  if (!path || !*path) return false;
  uint32_t attributes = GetFileAttributesW(path);
  // The failure value has the directory bit set too, so it must be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

IKwFolderSelectDlg::IKwFolderSelectDlg(wxWindow* parent) : parent_(parent) {}

wxString FolderDialogTitle(const std::u16string& instruction) {
  wxString caption = ToWxString(instruction);
  // The blank-and-break pair goes first: "key \nfile" becomes "key file", where the other order
  // would leave two blanks.
  caption.Replace(" \n", " ");
  caption.Replace("\n", " ");
  return caption;
}

int IKwFolderSelectDlg::DoModal() {
  folder.clear();
  wxString caption = FolderDialogTitle(title);
  wxString start = initialFolder.empty() ? wxGetCwd()
                                         : ToWxString(initialFolder);
  wxDirDialog dialog(parent_, caption, start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return 2;
  std::u16string chosen = ToU16String(dialog.GetPath());
  if (!IsFileSystemFolder(chosen.c_str())) return 2;
  folder = chosen;
  return 1;
}

}  // namespace qvn
