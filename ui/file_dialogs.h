#pragma once
// The file and folder selection dialogs on the native GTK chooser.
//
// CFileDialogEx: the open dialog with which the Login Agent adds key files,
// several at once. Without a filter of its own it offers "All Files (*.*)"
// with the pattern "*", so that files without a dot (id_rsa) are listed;
// every chosen file comes back, however long the names are together. The
// view mode is kept for its callers; the GTK chooser has no list views to
// switch between.
//
// IKwFolderSelectDlg: the folder browser of the Options dialog; only a
// folder of the file system counts as chosen.

#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class wxWindow;

namespace qvn {

using FileFilter = std::pair<std::u16string, std::u16string>;  // label, pattern

// The filter used when none is set.
std::vector<FileFilter> DefaultFileFilter();
// wx's wildcard text: "label|pattern|label|pattern".
wxString BuildWildcard(const std::vector<FileFilter>& filters);

// The chosen files as the callers read them: one full path, or (for more
// than one) their common folder followed by the names in it.
struct FileSelection {
  std::u16string folder;
  std::vector<std::u16string> names;
};
FileSelection SplitSelection(const std::vector<std::u16string>& paths);

class CFileDialogEx {
 public:
  explicit CFileDialogEx(wxWindow* parent);
  virtual ~CFileDialogEx() = default;

  // 1 (IDOK) when files were chosen, 2 (IDCANCEL) otherwise.
  virtual int DoModal();

  int viewMode = 0;  // 1 large icons .. 5 thumbnails (kept, see above)
  std::u16string title;
  std::u16string initialFolder;
  std::vector<FileFilter> filters;
  bool allowMultiSelect = false;

  // After DoModal gave 1: every chosen file's full path, and the same as
  // folder and names.
  std::vector<std::u16string> paths;
  FileSelection selection;

 private:
  wxWindow* parent_;
};

// Whether a chosen path may be confirmed: an existing folder of the file
// system (not a file, not a name that is not there).
bool IsFileSystemFolder(const char16_t* path);

// The instruction text as the folder chooser's title (GTK shows it there,
// on one line): its line breaks become blanks.
wxString FolderDialogTitle(const std::u16string& instruction);

class IKwFolderSelectDlg {
 public:
  explicit IKwFolderSelectDlg(wxWindow* parent);
  virtual ~IKwFolderSelectDlg() = default;

  // 1 when a folder of the file system was confirmed (folder holds it), 2
  // otherwise.
  virtual int DoModal();

  std::u16string title;          // the instruction text
  std::u16string initialFolder;  // the current folder when empty
  std::u16string folder;

 private:
  wxWindow* parent_;
};

}  // namespace qvn
