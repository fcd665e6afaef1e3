/*
 * Shows a folder of profile files as a tree and renames, creates, clones, deletes and moves them,
 * touching the disk first and the items only after that succeeded. Folders are read lazily: a
 * probe puts one child under a folder so that it can be expanded, and OnExpanding swaps it for the
 * full listing. GetItemPath walks up from an item to build its path; SelectPath descends by
 * labels, expanding and so reading folders on its way. Root path, label and extension must be set
 * before RefreshTree. A drag runs from OnBeginDrag through OnMotion to EndDrag, which calls
 * DropOn.
 */
#include "ui/folder_tree.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/imaglist.h>
#include <wx/textctrl.h>

#include "foundation/file_paths.h"
#include "foundation/profile_path.h"
#include "foundation/unique_file_name.h"
#include "foundation/wait_cursor.h"
#include "platform/directory_entries.h"
#include "platform/file_system.h"
#include "platform/message_box_flags.h"
#include "platform/shell_file_operation.h"
#include "platform/string_compare.h"
#include "ui/drawing_helpers.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

const char16_t IKwFolderTreeCtrlEx::kInvalidNameText[] =
    u"Invalid character(s) used!\n\nA file or folder name cannot contain  \nany of the following characters:  \n"
    u"\\ / : * ? \" < > |";

// What an item stands for: its file's real name (a profile's with its own
// extension) and whether its children are still to be read from disk.
class IKwFolderTreeCtrlEx::ItemData : public wxTreeItemData {
 public:
  // The tree owns this object and deletes it with its item, so a pointer from DataOf must not be
  // used after the item is gone.
  ItemData(std::u16string name, bool unreadChildren) : fileName(std::move(name)), unread(unreadChildren) {}
  std::u16string fileName;
  bool unread;
};

namespace {

// These are positions in the image strip and also the only record of an item's kind: GetItemKind
// reads the kind back from the image. Their order matters to OnCompareItems as well, which sorts
// by image first.
constexpr int kImageRoot = 0, kImageFolder = 1, kImageProfile = 2;
constexpr int kScrollTimer = 101;

std::u16string U16(const wxString& s) { return ToU16String(s); }

// The text from the last "." when it equals the extension ignoring case
// (and something comes before it); npos otherwise.
size_t ExtensionAt(const std::u16string& name, const std::u16string& extension) {
  // With ".qvn", "Old.QVN" gives 3 and "a.b.qvn" gives 3 too, while ".qvn" alone is no profile
  // because nothing would be left for its label. An empty extension matches no file.
  size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos || dot == 0 || extension.empty()) return std::u16string::npos;
  return lstrcmpiW(name.c_str() + dot, extension.c_str()) == 0 ? dot : std::u16string::npos;
}

// MakeUniqueFileName, then counting on while an entry of the folder has the
// name in other letter case: the two would show as one label (and a profile
// "Old.QVN" cloned as "Old.qvn" would sit beside itself).
bool UniqueEntryName(IKwWideString& name, const char16_t* folder, const char16_t* extension) {
  if (!MakeUniqueFileName(name, folder, extension)) return false;
  std::vector<DirectoryEntry> entries;
  ListDirectory(folder, entries);
  std::u16string ext = extension ? extension : u"";
  auto clashes = [&](const std::u16string& candidate) {
    std::u16string file = candidate + ext;
    for (const DirectoryEntry& e : entries) {
      if (lstrcmpiW(e.name.c_str(), file.c_str()) == 0) return true;
    }
    return false;
  };
  std::u16string current = name.GetString();
  for (int guard = 0; guard < 10000 && clashes(current); ++guard) {
    // Count on from a " (N)" at the end, else start at " (1)".
    std::u16string stem = current;
    // "Old (2)" has its " (" at 3, so the digits are "2", the stem is "Old" and the next try is
    // "Old (3)". "Old (x)" has no number there and becomes "Old (x) (1)". At most five digits are
    // accepted, which keeps stoi within the range of an int; a longer number counts as part of the
    // stem.
    int n = 1;
    size_t open = current.rfind(u" (");
    if (open != std::u16string::npos && current.back() == u')') {
      std::u16string digits = current.substr(open + 2, current.size() - open - 3);
      if (!digits.empty() && digits.find_first_not_of(u"0123456789") == std::u16string::npos && digits.size() < 6) {
        stem = current.substr(0, open);
        n = std::stoi(std::string(digits.begin(), digits.end())) + 1;
      }
    }
    current = stem + u" (" + ToU16String(wxString::Format("%d", n)) + u")";
  }
  // The name goes back without the extension, which the callers add themselves.
  name.Assign(current.c_str(), static_cast<int32_t>(current.size()));
  return true;
}

}  // namespace

bool IKwFolderTreeCtrlEx::ShellFileOperation(uint32_t operation, const char16_t* from, const char16_t* to) {
  // The qualification is needed: inside the class the plain name finds this member, which hides
  // the free function.
  return qvn::ShellFileOperation(this, operation, from, to);
}

bool IKwFolderTreeCtrlEx::IsValidName(const std::u16string& name) {
  // An empty name passes here; OnEndLabelEdit turns it away before asking. The set has to stay in
  // step with the characters listed in kInvalidNameText.
  return name.find_first_of(u"\\/:*?\"<>|") == std::u16string::npos;
}

IKwFolderTreeCtrlEx::IKwFolderTreeCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxTreeCtrl(parent, id, position, size, wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS | wxTR_SINGLE),
      scrollTimer_(this, kScrollTimer) {
  LoadImageList();
  Bind(wxEVT_TREE_ITEM_EXPANDING, &IKwFolderTreeCtrlEx::OnExpanding, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSING, &IKwFolderTreeCtrlEx::OnCollapsing, this);
  Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &IKwFolderTreeCtrlEx::OnBeginLabelEdit, this);
  Bind(wxEVT_TREE_END_LABEL_EDIT, &IKwFolderTreeCtrlEx::OnEndLabelEdit, this);
  Bind(wxEVT_TREE_BEGIN_DRAG, &IKwFolderTreeCtrlEx::OnBeginDrag, this);
  Bind(wxEVT_MOTION, &IKwFolderTreeCtrlEx::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &IKwFolderTreeCtrlEx::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &IKwFolderTreeCtrlEx::OnCaptureLost, this);
  Bind(wxEVT_TIMER, &IKwFolderTreeCtrlEx::OnAutoScroll, this, kScrollTimer);
}

// A tick must not reach a control that is being taken down.
IKwFolderTreeCtrlEx::~IKwFolderTreeCtrlEx() { scrollTimer_.Stop(); }

bool IKwFolderTreeCtrlEx::LoadImageList() {
  wxBitmap strip = LoadBitmapResource(170);
  if (!strip.IsOk()) return false;
  auto* images = new wxImageList(16, 16, true, 3);
  // The colour in the strip's corner becomes the transparent one.
  images->Add(strip, GetBitmapCornerColor(strip));
  // Assigning, unlike setting, hands the list over to the tree, which deletes it.
  AssignImageList(images);
  return true;
}

// Trailing slashes are cut, since GetItemPath adds its own: "/a/b//" is kept as "/a/b", but "/"
// stays. Null gives an empty path. Items already shown are not re-read until RefreshTree runs.
void IKwFolderTreeCtrlEx::SetRootPath(const char16_t* path) {
  rootPath_ = path ? path : u"";
  while (rootPath_.size() > 1 && rootPath_.back() == u'/') rootPath_.pop_back();
}

// Without this call the label is empty, and RefreshTree then builds no root and leaves the tree
// bare.
void IKwFolderTreeCtrlEx::SetRootLabel() { rootLabel_ = u"Session Profiles"; }

// The extension includes its dot, as ExtensionAt compares from the dot onwards. Null or empty
// means that no files are listed, only folders.
void IKwFolderTreeCtrlEx::SetExtension(const char16_t* extension) { extension_ = extension ? extension : u""; }

IKwFolderTreeCtrlEx::ItemData* IKwFolderTreeCtrlEx::DataOf(const wxTreeItemId& item) const {
  // The cast holds because AddItem and RefreshTree, which create the items, both attach an
  // ItemData.
  return item.IsOk() ? static_cast<ItemData*>(GetItemData(item)) : nullptr;
}

int IKwFolderTreeCtrlEx::GetItemKind(const wxTreeItemId& item) const {
  if (!item.IsOk()) return kUnknown;
  switch (GetItemImage(item)) {
    case kImageRoot: return kRoot;
    case kImageFolder: return kFolder;
    case kImageProfile: return kProfile;
    default: return kUnknown;
  }
}

// Builds the path from file names, not labels, except that a profile gives its label when
// withExtension is false. With root "/p", the profile file "Host.qvn" in folder "Work" gives
// "/p/Work/Host.qvn", or "Work/Host" without prefix and extension. The root item with prefix gives
// "/p/", ending in a slash, whereas a folder gives "/p/Work" without one; callers that append a
// name have to allow for both.
bool IKwFolderTreeCtrlEx::GetItemPath(const wxTreeItemId& item, IKwWideString& path, int* kind, bool withRootPrefix,
                                      bool withExtension) const {
  path.Assign(nullptr, 0);
  if (!item.IsOk()) return false;
  int itemKind = GetItemKind(item);
  if (kind) *kind = itemKind;
  std::vector<std::u16string> parts;
  for (wxTreeItemId at = item; at.IsOk() && GetItemKind(at) != kRoot; at = GetItemParent(at)) {
    ItemData* data = DataOf(at);
    bool own = withExtension || GetItemKind(at) != kProfile;
    parts.push_back(own && data ? data->fileName : U16(GetItemText(at)));
  }
  std::u16string out;
  if (withRootPrefix) out = rootPath_ == u"/" ? u"/" : rootPath_ + u"/";
  // The parts were gathered from the item upwards, so they are joined from the back.
  for (size_t i = parts.size(); i-- > 0;) {
    out += parts[i];
    if (i > 0) out += u"/";
  }
  path.Assign(out.c_str(), static_cast<int32_t>(out.size()));
  return true;
}

wxTreeItemId IKwFolderTreeCtrlEx::AddItem(const wxTreeItemId& parent, int kind, const std::u16string& fileName,
                                          bool unread) {
  std::u16string label = fileName;
  int image = kImageFolder;
  if (kind == kProfile) {
    // When the extension is not found, npos makes substr keep the whole name as the label.
    label = fileName.substr(0, ExtensionAt(fileName, extension_));
    image = kImageProfile;
  }
  wxTreeItemId item = AppendItem(parent, ToWxString(label), image, image, new ItemData(fileName, unread));
  return item;
}

// Replaces the item's children with what the disk holds. With probe set it stops at the first
// entry that would be listed, which is enough to make the item expandable; the caller must leave
// the item unread then, or the rest would never appear. Profiles return at once, having no
// children.
void IKwFolderTreeCtrlEx::PopulateItem(const wxTreeItemId& item, bool probe) {
  int kind = GetItemKind(item);
  if (kind != kRoot && kind != kFolder) return;
  CollapseAndReset(item);
  IKwWideString folder;
  if (!GetItemPath(item, folder, nullptr, true, true)) return;
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(folder.GetString(), entries)) return;  // unreadable: no children
  for (const DirectoryEntry& e : entries) {
    if (!e.isFolder || e.name.empty()) continue;
    AddItem(item, kFolder, e.name, true);
    if (probe) return;
  }
  // Files come in a second pass, so a probe looks for a folder first and falls back to a profile
  // only when there is none.
  for (const DirectoryEntry& e : entries) {
    if (e.isFolder || ExtensionAt(e.name, extension_) == std::u16string::npos) continue;
    AddItem(item, kProfile, e.name, false);
    if (probe) return;
  }
  if (!probe) SortChildren(item);
}

// Folders (image 1) come before profiles (image 2). Equal kinds compare by code units, so case
// counts: "Zeta" sorts before "alpha".
int IKwFolderTreeCtrlEx::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) {
  int ia = GetItemImage(a), ib = GetItemImage(b);
  if (ia != ib) return ia < ib ? -1 : 1;
  std::u16string la = U16(GetItemText(a)), lb = U16(GetItemText(b));
  return la < lb ? -1 : la > lb ? 1 : 0;
}

void IKwFolderTreeCtrlEx::OnExpanding(wxTreeEvent& event) {
  wxTreeItemId item = event.GetItem();
  ItemData* data = DataOf(item);
  // Runs once per read: later expansions find unread cleared and show the items already there. The
  // single probe child is dropped by PopulateItem before the full listing goes in.
  if (data && data->unread) {
    IKwWaitCursor wait;
    PopulateItem(item, false);
    if ((data = DataOf(item))) data->unread = false;
    wxTreeItemIdValue cookie;
    // Looks one level further down, so that each sub-folder with something to list gets its expand
    // button before the user opens it. This costs one directory listing per sub-folder.
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
      PopulateItem(child, true);
    }
  }
  event.Skip();
}

void IKwFolderTreeCtrlEx::OnCollapsing(wxTreeEvent& event) {
  // The root stays open, as its collapse is refused.
  if (GetItemKind(event.GetItem()) == kRoot) {
    event.Veto();
    return;
  }
  event.Skip();
}

void IKwFolderTreeCtrlEx::RefreshTree(bool keepSelection) {
  IKwWaitCursor wait;
  IKwWideString kept;
  int keptKind = kUnknown;
  // The path has to be taken before DeleteAllItems, since the selected item does not survive it.
  // It is kept without root and extension, the form in which SelectPath compares labels.
  bool keep = keepSelection && GetSelection().IsOk() &&
              GetItemPath(GetSelection(), kept, &keptKind, false, false);
  DeleteAllItems();
  if (!rootLabel_.empty()) {
    wxTreeItemId root = AddRoot(ToWxString(rootLabel_), kImageRoot, kImageRoot, new ItemData(u"", true));
    SetItemBold(root);
    // The probe gives the root a child, because an item without children does not expand. It stays
    // marked unread, so that Expand below makes OnExpanding read the folder in full.
    PopulateItem(root, true);
    if (auto* data = DataOf(root)) data->unread = true;
    Expand(root);
    EnsureVisible(root);
  }
  if (keep) SelectPath(kept.GetString(), false, keptKind);
  // Nothing was kept or reachable, so the root becomes the selection.
  if (!GetSelection().IsOk() && GetRootItem().IsOk()) {
    SelectItem(GetRootItem());
    Expand(GetRootItem());
  }
}

// Descends from the root by labels and returns the deepest item it reached; found tells whether
// that is the one asked for. For "Work/Lab/Host" with no "Lab" the result is "Work" with found
// false. A profile has to be named without its extension, because labels lack it. An invalid item
// comes back only when there is no root, no path, or a prefixed path that does not lie beyond the
// root path.
wxTreeItemId IKwFolderTreeCtrlEx::FindItemByPath(const char16_t* path, int kind, bool rootPrefixed, bool* found) {
  if (found) *found = false;
  wxTreeItemId current = GetRootItem();
  if (!current.IsOk() || !path) return wxTreeItemId();
  std::u16string text = path;
  size_t at = 0;
  if (rootPrefixed) {
    // The root path, exactly or else ignoring case, and something after it.
    std::u16string head = text.substr(0, rootPath_.size());
    bool same = head == rootPath_ || lstrcmpiW(head.c_str(), rootPath_.c_str()) == 0;
    if (!same || text.size() <= rootPath_.size()) return wxTreeItemId();
    // Skips the separator too: with root "/p", "/p/Work" continues at index 3. The root "/" is its
    // own separator, so there the rest starts at index 1.
    at = rootPath_ == u"/" ? rootPath_.size() : rootPath_.size() + 1;
  }
  std::vector<std::u16string> parts = SplitProfilePath(text.c_str() + at);
  // Expanding before each search is what gets an unread folder listed; otherwise only its probe
  // child could be found.
  Expand(current);
  // Among the children of parent, the first with the name and the kind:
  // exactly first, then ignoring case.
  auto child = [this](const wxTreeItemId& parent, const std::u16string& name, int wanted) {
    // The exact pass runs over all children first, so that of "host" and "Host" the right one is
    // taken even when the other is listed earlier.
    for (int pass = 0; pass < 2; ++pass) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie)) {
        if (GetItemKind(c) != wanted) continue;
        std::u16string label = U16(GetItemText(c));
        if (pass == 0 ? label == name : lstrcmpiW(label.c_str(), name.c_str()) == 0) return c;
      }
    }
    return wxTreeItemId();
  };
  // All parts but the last must be folders; only the last is looked up with the wanted kind.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    wxTreeItemId next = child(current, parts[i], kFolder);
    if (!next.IsOk()) return current;
    current = next;
    Expand(current);
    if (!ItemHasChildren(current)) return current;
  }
  if (!parts.empty()) {
    wxTreeItemId last = child(current, parts.back(), kind);
    if (last.IsOk()) {
      if (found) *found = true;
      return last;
    }
  }
  return current;
}

// Even when the path is not found, the nearest folder that was reached gets selected; the return
// value tells the two cases apart.
bool IKwFolderTreeCtrlEx::SelectPath(const char16_t* path, bool rootPrefixed, int kind) {
  bool found = false;
  wxTreeItemId item = FindItemByPath(path, kind, rootPrefixed, &found);
  if (item.IsOk()) {
    SelectItem(item);
    EnsureVisible(item);
  }
  return found;
}

void IKwFolderTreeCtrlEx::OnBeginLabelEdit(wxTreeEvent& event) {
  int kind = GetItemKind(event.GetItem());
  // The root's label is not a file name, so it cannot be edited.
  if (kind != kFolder && kind != kProfile) event.Veto();
}

void IKwFolderTreeCtrlEx::OnEndLabelEdit(wxTreeEvent& event) {
  // The control never takes the text itself: the label changes only when
  // the file was renamed.
  event.Veto();
  wxTreeItemId item = event.GetItem();
  if (event.IsEditCancelled()) return;
  std::u16string name = U16(event.GetLabel());
  wxTreeItemId parent = GetItemParent(item);
  ItemData* data = DataOf(item);
  if (name.empty() || !parent.IsOk() || !data) return;
  if (!IsValidName(name)) {
    ShowMessageBox(this, kInvalidNameText, MB_ICONHAND);
    return;
  }
  // A profile keeps its file's own extension.
  std::u16string extension;
  if (GetItemKind(item) == kProfile) {
    size_t dot = ExtensionAt(data->fileName, extension_);
    // A file "Old.QVN" edited to "New" becomes "New.QVN", not "New.qvn".
    extension = dot == std::u16string::npos ? extension_ : data->fileName.substr(dot);
  }
  IKwWideString folder;
  GetItemPath(parent, folder, nullptr, true, true);
  std::u16string base = folder.GetString();
  // The root's path already ends in a slash, a folder's does not.
  if (!base.empty() && base.back() != u'/') base += u'/';
  std::u16string from = base + data->fileName, to = base + name + extension;
  if (from == to) return;
  if (!ShellFileOperation(FO_RENAME, from.c_str(), to.c_str())) return;
  // The stored name changes at once, so paths built before the delayed label update already match
  // the disk.
  data->fileName = name + extension;
  // The label goes in once the edit control has closed.
  wxTreeItemId renamed = item;
  // Item and text are captured by value, since the event and these locals are gone when the call
  // runs.
  CallAfter([this, renamed, parent, name] {
    SetItemText(renamed, ToWxString(name));
    SortChildren(parent);
  });
}

bool IKwFolderTreeCtrlEx::EditItemLabel(const wxTreeItemId& which) {
  wxTreeItemId item = which.IsOk() ? which : GetSelection();
  if (!item.IsOk()) return false;
  return EditLabel(item) != nullptr;
}

// The folder in which a new entry belongs: a folder or the root is its own, a profile gives its
// parent, and an invalid item means the root.
wxTreeItemId IKwFolderTreeCtrlEx::FolderOf(const wxTreeItemId& which) const {
  wxTreeItemId item = which.IsOk() ? which : GetRootItem();
  switch (GetItemKind(item)) {
    case kRoot:
    case kFolder: return item;
    case kProfile: return GetItemParent(item);
    default: return wxTreeItemId();
  }
}

bool IKwFolderTreeCtrlEx::FolderPath(const wxTreeItemId& folder, IKwWideString& path) const {
  if (!GetItemPath(folder, path, nullptr, true, true)) return false;
  path.AppendBackslash();
  return true;
}

// Expects the entry to exist on disk already. An invalid result is no failure: it means that the
// folder is still unread and that the entry will appear when it is expanded.
wxTreeItemId IKwFolderTreeCtrlEx::InsertNew(const wxTreeItemId& folder, int kind, const std::u16string& fileName) {
  ItemData* data = DataOf(folder);
  if (data && data->unread) {
    // Reading the folder later lists the new entry anyway; an item now only
    // when it shows no child yet (so it shows its expand button).
    if (!ItemHasChildren(folder)) return AddItem(folder, kind, fileName, kind == kFolder);
    return wxTreeItemId();
  }
  wxTreeItemId item = AddItem(folder, kind, fileName, kind == kFolder);
  SortChildren(folder);
  return item;
}

// Finds the target folder and a free name, creating nothing. For "New Folder", unique is the bare
// name and stem the full path without extension. The extension only takes part in the check for
// clashes.
bool IKwFolderTreeCtrlEx::NewEntryPath(const wxTreeItemId& item, const char16_t* name, const char16_t* extension,
                                       wxTreeItemId& folder, std::u16string& unique, std::u16string& stem) const {
  folder = FolderOf(item);
  IKwWideString base;
  if (!folder.IsOk() || !FolderPath(folder, base)) return false;
  IKwWideString made(name);
  if (!UniqueEntryName(made, base.GetString(), extension)) return false;
  unique = made.GetString();
  stem = std::u16string(base.GetString()) + unique;
  return true;
}

bool IKwFolderTreeCtrlEx::NewFolder(const wxTreeItemId& item) {
  wxTreeItemId folder;
  std::u16string name, full;
  if (!NewEntryPath(item, u"New Folder", u"", folder, name, full)) return false;
  if (!CreateDirectoryW(full.c_str())) return false;
  // An empty unread folder gets its first child here, without which SelectPath could not expand it
  // and find the new entry.
  InsertNew(folder, kFolder, name);
  if (SelectPath(full.c_str(), true, kFolder)) EditLabel(GetSelection());
  return true;
}

bool IKwFolderTreeCtrlEx::NewProfile(const wxTreeItemId& item, IKwWideString* fullPath, wxTreeItemId* newItem) {
  if (newItem) *newItem = wxTreeItemId();
  wxTreeItemId folder;
  std::u16string name, stem;
  if (!NewEntryPath(item, u"New Profile", u".qvn", folder, name, stem)) return false;
  std::u16string full = stem + u".qvn";
  if (!CreateEmptyFile(full.c_str())) return false;
  InsertNew(folder, kProfile, name + u".qvn");
  // The path is appended to what the string already holds. Passing fullPath also means that label
  // editing is not started below.
  if (fullPath) fullPath->Append(full.c_str());
  // The stem is used because the label to be matched has no ".qvn".
  bool found = SelectPath(stem.c_str(), true, kProfile);
  if (found && !fullPath) EditLabel(GetSelection());
  if (newItem && found) *newItem = GetSelection();
  return true;
}

wxTreeItemId IKwFolderTreeCtrlEx::CloneProfile(const wxTreeItemId& which) {
  wxTreeItemId item = which.IsOk() ? which : GetSelection();
  ItemData* data = DataOf(item);
  if (GetItemKind(item) != kProfile || !data) return wxTreeItemId();
  wxTreeItemId parent = GetItemParent(item);
  IKwWideString base;
  if (!FolderPath(parent, base)) return wxTreeItemId();
  // The copy's name starts from the label, so cloning "Host" beside itself counts on to a free
  // name. It gets ".qvn" even when the source file has its extension in other letter case.
  IKwWideString name(GetItemText(item).empty() ? u"" : U16(GetItemText(item)).c_str());
  if (!UniqueEntryName(name, base.GetString(), u".qvn")) return wxTreeItemId();
  std::u16string folder = base.GetString();
  std::u16string from = folder + data->fileName, to = folder + name.GetString() + u".qvn";
  if (!ShellFileOperation(FO_COPY, from.c_str(), to.c_str())) return wxTreeItemId();
  wxTreeItemId copy = AddItem(parent, kProfile, std::u16string(name.GetString()) + u".qvn", false);
  SortChildren(parent);
  SelectItem(copy);
  EnsureVisible(copy);
  return copy;
}

bool IKwFolderTreeCtrlEx::DeleteSelected() {
  wxTreeItemId item = GetSelection();
  IKwWideString path;
  if (!item.IsOk() || !GetItemPath(item, path, nullptr, true, true)) return false;
  if (!ShellFileOperation(FO_DELETE, path.GetString(), nullptr)) return false;
  // Only a successful file operation gets here, so a refused or failed deletion leaves the item in
  // place.
  Delete(item);
  return true;
}

bool IKwFolderTreeCtrlEx::IsInside(const wxTreeItemId& item, const wxTreeItemId& ancestor) const {
  // The walk starts at the item itself, so an item counts as inside itself; DropOn relies on this
  // to refuse a folder dropped on itself.
  for (wxTreeItemId at = item; at.IsOk(); at = GetItemParent(at)) {
    if (at == ancestor) return true;
  }
  return false;
}

bool IKwFolderTreeCtrlEx::DropOn(const wxTreeItemId& dragged, const wxTreeItemId& target) {
  if (!dragged.IsOk() || !target.IsOk() || GetItemKind(dragged) == kRoot) return false;
  // A drop on a profile means its folder.
  wxTreeItemId folder = GetItemKind(target) == kProfile ? GetItemParent(target) : target;
  int folderKind = GetItemKind(folder);
  if (!folder.IsOk() || (folderKind != kRoot && folderKind != kFolder)) return false;
  // The entry is already in that folder, so there is nothing to move.
  if (folder == GetItemParent(dragged)) return false;
  // Never into itself or one of its own sub-folders.
  if (GetItemKind(dragged) == kFolder && IsInside(folder, dragged)) return false;
  IKwWideString from, to;
  int kind = kUnknown;
  GetItemPath(dragged, from, &kind, true, true);
  GetItemPath(folder, to, nullptr, true, true);
  // Label, path and kind are read before Delete, which ends the dragged item.
  std::u16string label = U16(GetItemText(dragged));
  if (!ShellFileOperation(FO_MOVE, from.GetString(), to.GetString())) return false;
  Delete(dragged);
  // The target is re-read rather than given a new item: it is closed with one probe child and
  // marked unread, and SelectPath below expands it, which lists the moved entry along with the
  // rest.
  PopulateItem(folder, true);
  if (auto* data = DataOf(folder)) data->unread = true;
  std::u16string moved = std::u16string(to.GetString());
  if (moved.empty() || moved.back() != u'/') moved += u'/';
  moved += label;
  SelectPath(moved.c_str(), true, kind);
  return true;
}

void IKwFolderTreeCtrlEx::OnBeginDrag(wxTreeEvent& event) {
  wxTreeItemId item = event.GetItem();
  if (!dragEnabled || !item.IsOk()) return;
  SelectItem(item);
  dragImage_ = std::make_unique<wxDragImage>(*this, item);
  wxRect text;
  wxPoint hotspot(8, 8);
  // The hotspot is the pointer's offset from the label's corner, moved 16 to the right: a pointer
  // at (30, 12) on a label at (20, 5) gives (26, 7).
  if (GetBoundingRect(item, text, true)) hotspot = event.GetPoint() - text.GetPosition() + wxPoint(16, 0);
  if (!dragImage_->BeginDrag(hotspot, this)) {
    dragImage_.reset();
    return;
  }
  dragImage_->Move(event.GetPoint());
  dragImage_->Show();
  SetItemDropHighlight(item, true);
  Update();
  SetItemDropHighlight(item, false);
  // A valid dragged_ is what tells the other handlers that a drag is on, so it is set only after
  // BeginDrag succeeded.
  dragged_ = item;
  // With the mouse captured, motion and the button's release still arrive when the pointer has
  // left the control.
  if (!HasCapture()) CaptureMouse();
}

void IKwFolderTreeCtrlEx::OnMotion(wxMouseEvent& event) {
  if (dragged_.IsOk()) {
    int flags = 0;
    wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    const int onItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMINDENT |
                       wxTREE_HITTEST_ONITEMSTATEICON;
    // Only the hit and the dragged kind are checked here. A folder over its own sub-folder still
    // shows the arrow; DropOn refuses it on release.
    bool valid = hit.IsOk() && (flags & onItem) && GetItemKind(dragged_) != kRoot;
    // The image is hidden while highlights and scrolling repaint the tree beneath it, and shown
    // again at the end.
    if (dragImage_) dragImage_->Hide();
    SetCursor(wxCursor(valid ? wxCURSOR_ARROW : wxCURSOR_NO_ENTRY));
    // Over the icon or indent of a closed item with children: open it.
    if (valid && !(flags & wxTREE_HITTEST_ONITEMLABEL) && ItemHasChildren(hit) && !IsExpanded(hit)) {
      Expand(hit);
      EnsureVisible(hit);
    }
    if (dropTarget_.IsOk() && dropTarget_ != hit) SetItemDropHighlight(dropTarget_, false);
    dropTarget_ = valid ? hit : wxTreeItemId();
    if (dropTarget_.IsOk()) SetItemDropHighlight(dropTarget_, true);
    UpdateAutoScroll(event.GetPosition());
    if (dragImage_) {
      dragImage_->Move(event.GetPosition());
      dragImage_->Show();
    }
  }
  event.Skip();
}

void IKwFolderTreeCtrlEx::UpdateAutoScroll(const wxPoint& point) {
  if (!HasScrollbar(wxHORIZONTAL) && !HasScrollbar(wxVERTICAL)) return;
  IKwMetrics m = IKwMetrics::Current();
  wxSize client = GetClientSize();
  // The inner area leaves a band one scroll bar wide along each edge. With bars of 16 and a client
  // height of 300 it covers rows 16 to 283, so scrolling starts above 16 or below 283, provided
  // the view can still move that way.
  wxRect inner(m.cxVScroll, m.cyHScroll, client.x - 2 * m.cxVScroll, client.y - 2 * m.cyHScroll);
  bool up = point.y < inner.y && GetScrollPos(wxVERTICAL) > 0;
  bool down = point.y > inner.GetBottom() &&
              GetScrollPos(wxVERTICAL) + GetScrollThumb(wxVERTICAL) < GetScrollRange(wxVERTICAL);
  bool left = point.x < inner.x && GetScrollPos(wxHORIZONTAL) > 0;
  bool right = point.x > inner.GetRight() &&
               GetScrollPos(wxHORIZONTAL) + GetScrollThumb(wxHORIZONTAL) < GetScrollRange(wxHORIZONTAL);
  if (up || down || left || right) {
    // A running timer is left alone, as starting it again on each motion would keep putting off
    // the next tick.
    if (!scrollTimer_.IsRunning()) scrollTimer_.Start(150);
  } else {
    scrollTimer_.Stop();
  }
}

void IKwFolderTreeCtrlEx::OnAutoScroll(wxTimerEvent&) {
  // Ticks come while the mouse rests, so the position is asked for and not taken from an event.
  wxPoint point = ScreenToClient(wxGetMousePosition());
  IKwMetrics m = IKwMetrics::Current();
  wxSize client = GetClientSize();
  wxRect inner(m.cxVScroll, m.cyHScroll, client.x - 2 * m.cxVScroll, client.y - 2 * m.cyHScroll);
  if (inner.Contains(point)) return;
  if (dragImage_) dragImage_->Hide();
  // One line (one scroll unit across) in each direction that can still move.
  wxPoint start = GetViewStart(), next = start;
  if (point.x < inner.x && start.x > 0) --next.x;
  if (point.x > inner.GetRight() && GetScrollPos(wxHORIZONTAL) + GetScrollThumb(wxHORIZONTAL) < GetScrollRange(wxHORIZONTAL)) ++next.x;
  if (point.y < inner.y && start.y > 0) --next.y;
  if (point.y > inner.GetBottom() && GetScrollPos(wxVERTICAL) + GetScrollThumb(wxVERTICAL) < GetScrollRange(wxVERTICAL)) ++next.y;
  if (next != start) Scroll(next.x, next.y);
  if (dragImage_) dragImage_->Show();
  // No direction could move any further, so the timer ends; the next motion in the band decides
  // anew.
  if (next == start) scrollTimer_.Stop();
}

void IKwFolderTreeCtrlEx::OnLeftUp(wxMouseEvent& event) {
  if (dragged_.IsOk()) return EndDrag(true);
  event.Skip();
}

void IKwFolderTreeCtrlEx::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // As a cancel-mode message did: a drag cut short still drops on the
  // highlighted target.
  if (dragged_.IsOk()) EndDrag(true);
}

// Ends the drag whether or not something is dropped. The members are copied and cleared before the
// move starts, so an event that arrives during it finds no drag in progress and cannot end it
// twice.
void IKwFolderTreeCtrlEx::EndDrag(bool drop) {
  wxTreeItemId target = dropTarget_;
  wxTreeItemId dragged = dragged_;
  if (target.IsOk()) SetItemDropHighlight(target, false);
  dropTarget_ = wxTreeItemId();
  dragged_ = wxTreeItemId();
  scrollTimer_.Stop();
  if (dragImage_) {
    dragImage_->Hide();
    dragImage_->EndDrag();
    dragImage_.reset();
  }
  // The capture is given back before DropOn, whose file operation may take time. A release over no
  // item leaves target invalid, and DropOn then returns false without moving anything.
  if (HasCapture()) ReleaseMouse();
  SetCursor(wxNullCursor);
  if (drop && DropOn(dragged, target)) SetFocus();
  wxTreeCtrl::Refresh();
}

}  // namespace qvn
