#pragma once
// IKwFolderTreeCtrlEx: a folder of the file system as a tree (the address
// book's "session.profiles"): the root for the folder, folder items for its
// sub-folders and profile items for its files with the profile extension,
// shown without it. It reads the disk lazily (a folder is read when it is
// opened; an unopened folder holds one probe child so that it shows whether
// it has content), keeps folders before files, and lets the user create,
// rename, copy, move (by dragging) and delete; every change on disk goes
// through ShellFileOperation (platform/shell_file_operation.h), which asks
// before deleting or replacing.
//
// SortChildren orders an item's children: folders before profiles, then
// their labels as UTF-16 code units (upper case before lower case).
//
// Each item keeps its file's real name: a profile listed from "Office.QVN"
// is renamed, moved, copied and deleted as "Office.QVN". Paths use "/"; a
// path looked up may use "\" as well, as profiles named on Windows do.

#include <cstdint>
#include <memory>
#include <string>

#include <wx/defs.h>  // wxUSE_DRAGIMAGE, which wx/dragimag.h tests
#include <wx/dragimag.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "foundation/wide_string.h"

namespace qvn {

class IKwFolderTreeCtrlEx : public wxTreeCtrl {
 public:
  // Item kinds (from the item's image): 0 unknown, 1 root, 2 folder, 3 profile.
  enum Kind { kUnknown = 0, kRoot = 1, kFolder = 2, kProfile = 3 };

  IKwFolderTreeCtrlEx(wxWindow* parent, wxWindowID id = 200, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);
  ~IKwFolderTreeCtrlEx() override;

  // Image 170 as the tree's images (0 root, 1 folder, 2 profile); the
  // constructor attaches it. False without the image.
  bool LoadImageList();
  void SetRootPath(const char16_t* path);
  // The root's label, "Session Profiles".
  void SetRootLabel();
  // The profile extension with its ".", for example ".qvn".
  void SetExtension(const char16_t* extension);
  const std::u16string& rootPath() const { return rootPath_; }

  int GetItemKind(const wxTreeItemId& item) const;
  // The labels from below the root down to the item, joined by "/"; with
  // the root prefix the root path and "/" first; with the extension a
  // profile ends in its file's own extension. False for no item.
  bool GetItemPath(const wxTreeItemId& item, IKwWideString& path, int* kind, bool withRootPrefix,
                   bool withExtension) const;
  // The item the path names with that kind, or the deepest folder (or the
  // root) reached on the way; found tells which. Names match exactly first,
  // then ignoring case.
  wxTreeItemId FindItemByPath(const char16_t* path, int kind, bool rootPrefixed, bool* found);
  // FindItemByPath, then selects what it gave and makes it visible.
  bool SelectPath(const char16_t* path, bool rootPrefixed, int kind);

  // The commands of the address book.
  bool NewProfile(const wxTreeItemId& item, IKwWideString* fullPath, wxTreeItemId* newItem);
  bool NewFolder(const wxTreeItemId& item);
  wxTreeItemId CloneProfile(const wxTreeItemId& item);
  bool DeleteSelected();
  bool EditItemLabel(const wxTreeItemId& item);
  // Reads the tree again from disk (wx's Refresh repaints, hence the name);
  // with keepSelection the selected item's path is selected again, or the
  // deepest folder of it that still exists.
  void RefreshTree(bool keepSelection);

  // Every change on disk: the shell file operation (FO_MOVE, FO_COPY,
  // FO_DELETE, FO_RENAME of platform/shell_file_operation.h) owned by the
  // tree, so its questions and errors sit over it.
  bool ShellFileOperation(uint32_t operation, const char16_t* from, const char16_t* to);

  // Whether a drag may start (on by default).
  bool dragEnabled = true;
  // The drop of the dragged item on a target (what a release of the mouse
  // runs); public so that the rule can be exercised directly.
  bool DropOn(const wxTreeItemId& dragged, const wxTreeItemId& target);

  // The text refused names are shown with.
  static const char16_t kInvalidNameText[];
  // A name holds none of \ / : * ? " < > |.
  static bool IsValidName(const std::u16string& name);

 protected:
  int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

 private:
  class ItemData;
  ItemData* DataOf(const wxTreeItemId& item) const;
  wxTreeItemId AddItem(const wxTreeItemId& parent, int kind, const std::u16string& fileName, bool unread);
  void PopulateItem(const wxTreeItemId& item, bool probe);
  wxTreeItemId FolderOf(const wxTreeItemId& item) const;
  bool FolderPath(const wxTreeItemId& folder, IKwWideString& path) const;
  // Where a new entry of that name goes: the item's folder, the name made
  // unique there, and the folder path with that name.
  bool NewEntryPath(const wxTreeItemId& item, const char16_t* name, const char16_t* extension, wxTreeItemId& folder,
                    std::u16string& unique, std::u16string& stem) const;
  wxTreeItemId InsertNew(const wxTreeItemId& folder, int kind, const std::u16string& fileName);
  bool IsInside(const wxTreeItemId& item, const wxTreeItemId& ancestor) const;

  void OnExpanding(wxTreeEvent& event);
  void OnCollapsing(wxTreeEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnEndLabelEdit(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnAutoScroll(wxTimerEvent& event);
  void EndDrag(bool drop);
  void UpdateAutoScroll(const wxPoint& point);

  std::u16string rootPath_;
  std::u16string rootLabel_;
  std::u16string extension_;
  wxTreeItemId dragged_;
  wxTreeItemId dropTarget_;  // the drop-highlighted item of a drag
  std::unique_ptr<wxDragImage> dragImage_;
  wxTimer scrollTimer_;
};

}  // namespace qvn
