/*
 * Runs the address book as a modal dialog around one tree of profile files and folders. Tool bar
 * clicks and most shortcut keys go through RunCommand, while Select, Enter and a double click go
 * straight to ChooseProfile. Commands act on the tree's current selection, and several first pass
 * it through CheckedSelection, because the disk may have changed since the tree was read.
 * SetProfileText has to come before DoModal: OnInitDialog reads the name to preselect from that
 * string, and ChooseProfile writes the chosen name into the same string before it ends the dialog.
 */
#include "app/address_book_dlg.h"

#include <algorithm>
#include <cstdio>

#include <wx/button.h>

#include "app/editor_images.h"
#include "app/model/address_book_commands.h"
#include "app/model/app_context.h"
#include "app/model/main_commands.h"
#include "app/profile_editor_dlg.h"
#include "foundation/app_settings.h"
#include "foundation/file_paths.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/folder_tree.h"
#include "ui/resource_images.h"
#include "ui/static_toolbar.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int kSelectButton[] = {1};
constexpr uint32_t kWriteFailedText = 502;
constexpr char16_t kProfileExtension[] = u".qvn";
// The tool bar: Start | New Edit Rename Clone Delete | New Folder Refresh.
constexpr int kTools[] = {kCmdStartProfile, 0, kCmdNewProfile, kCmdEditProfile, kCmdRename, kCmdCloneProfile,
                          kCmdDelete, 0, kCmdNewFolder, kCmdRefresh};

// True only if the path exists and is what the tree takes it for, so a file that has replaced a
// folder of the same name counts as gone.
bool Exists(const IKwWideString& path, int kind) {
  uint32_t attributes = GetFileAttributesW(path.GetString());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes == FILE_ATTRIBUTE_DIRECTORY) == (kind == kTreeItemFolder);
}

}  // namespace

CAddrBookDlg::CAddrBookDlg(wxWindow* owner) : IKwInHouseDialog(owner, wxString()) {
  toolBar_ = new IKwStaticToolBar(this);
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  for (int id : kTools) {
    // A 0 in kTools stands for a separator, the other values are command ids.
    if (id) {
      AddEditorCommandTool(toolBar_, id);
    } else {
      toolBar_->AddSeparator();
    }
  }
  toolBar_->Realize();
  toolBar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { RunCommand(e.GetId()); });
  tree_ = new IKwFolderTreeCtrlEx(this, kProfileTreeId);
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
    UpdateToolBarState();
    e.Skip();
  });
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CAddrBookDlg::OnTreeActivated, this);
  tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& e) {
    // The item is noted here because OnCharHook needs it to end the edit, and the event is gone by
    // then.
    editing_ = e.GetItem();
    e.Skip();
  });
  // Select is a button of its own: it ends the dialog only with a profile.
  select_ = new wxButton(this, 1, "Select");
  select_->SetDefault();
  select_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseProfile(1); });
  AddButton(2, false)->Hide();  // Escape and the close box still answer 2
  sizeGrip_ = CreateSizeGrip(this);
  Bind(wxEVT_CHAR_HOOK, &CAddrBookDlg::OnCharHook, this);
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  onSize = [this] { RecalcLayout(false); };
}

CAddrBookDlg::~CAddrBookDlg() {
  // The tree reports its items going while it is destroyed.
  tree_->Unbind(wxEVT_TREE_ITEM_ACTIVATED, &CAddrBookDlg::OnTreeActivated, this);
  // The children go here, while this class's members still exist; left to the base class
  // destructor, they would go after them.
  DestroyChildren();
}

// Fills the dialog once it is about to show. The root path and the extension are set before the
// first RefreshTree, and the tree has to be filled before FindItemByPath can find the profile to
// preselect. A name that is empty or no longer in the tree just leaves the selection alone.
void CAddrBookDlg::OnInitDialog() {
  SetIcons(LoadIconBundle(kWindowIcon));
  if (GetParent()) SetTitle(GetParent()->GetLabel());
  SetSize(300, 400);
  CenterWindowOnParent(this);
  IKwWideString root;
  if (CAppSettings* settings = GetAppSettings()) settings->GetFolderPath(root, kProfilesFolderKind);
  tree_->SetRootPath(root.GetString());
  tree_->SetRootLabel();
  tree_->SetExtension(kProfileExtension);
  tree_->RefreshTree(false);
  if (tree_->GetRootItem().IsOk()) {
    tree_->Expand(tree_->GetRootItem());
    tree_->EnsureVisible(tree_->GetRootItem());
  }
  if (profile_ && !profile_->IsEmpty()) {
    bool found = false;
    wxTreeItemId item = tree_->FindItemByPath(profile_->GetString(), kTreeItemProfile, false, &found);
    if (item.IsOk()) {
      tree_->SelectItem(item);
      tree_->EnsureVisible(item);
    }
  }
  RecalcLayout(true);
  UpdateToolBarState();
  FocusTree();
}

void CAddrBookDlg::RecalcLayout(bool first) {
  IKwMetrics metrics = IKwMetrics::Current();
  wxSize client = GetClientSize();
  int rowHeight = LayoutButtonRow(this, kSelectButton, 1, client.x, client.y, first, metrics);
  int barHeight = SizeToolBarToWidth(client.x, toolBar_);
  int top = barHeight + metrics.cyBorder;
  // The tree gets what lies between the tool bar with its border line and the button row: with a
  // client height of 370, a bar of 28, a border of 1 and a row of 40, it starts at 29 and is 301
  // high. The max keeps a very small window from giving a negative height.
  tree_->SetSize(0, top, client.x, std::max(0, client.y - rowHeight - top));
  PlaceSizeGrip(this, sizeGrip_.get(), metrics);
}

// Derives every button state from the kind of the selected item, so it has to run after anything
// that may change the selection or the tree.
void CAddrBookDlg::UpdateToolBarState() {
  wxTreeItemId selection = tree_->GetSelection();
  AddressBookCommandStates s = CommandStatesFor(tree_->GetItemKind(selection));
  const std::pair<int, bool> states[] = {{kCmdStartProfile, s.start}, {kCmdNewProfile, s.newProfile},
                                         {kCmdEditProfile, s.edit},   {kCmdRename, s.rename},
                                         {kCmdCloneProfile, s.clone}, {kCmdDelete, s.remove},
                                         {kCmdNewFolder, s.newFolder}, {kCmdRefresh, s.refresh}};
  for (const auto& [id, on] : states) toolBar_->EnableTool(id, on);
  toolBar_->Refresh();
  select_->Enable(s.select);
}

void CAddrBookDlg::OnCharHook(wxKeyEvent& event) {
  // While a label is edited every key belongs to the edit field: Enter
  // takes the name, Escape drops it, neither reaches the dialog's buttons.
  if (tree_->GetEditControl()) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
      // The second argument tells the tree to discard the text: true for Escape, false for both
      // Enter keys.
      tree_->EndEditLabel(editing_, key == WXK_ESCAPE);
      return;
    }
    return event.Skip();  // the dialog's own handling passes other keys on
  }
  // The shortcuts count only without modifiers, so Ctrl+Delete, for example, does not delete a
  // profile.
  if (event.GetModifiers() != wxMOD_NONE) return event.Skip();
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // With a folder selected this does nothing, as ChooseProfile accepts profiles only.
      return ChooseProfile(1);
    case WXK_F7:
      return RunCommand(kCmdStartProfile);
    case WXK_F11:
      return RunCommand(kCmdEditProfile);
    case WXK_F2:
      return RunCommand(kCmdRename);
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      return RunCommand(kCmdDelete);
    case WXK_F5:
      return RunCommand(kCmdRefresh);
    case WXK_F10:
      return RunCommand(kCmdFocusTree);
    default:
      event.Skip();
  }
}

void CAddrBookDlg::OnTreeActivated(wxTreeEvent& event) {
  // A double click starts a profile; on a folder it opens or closes it.
  if (tree_->GetItemKind(event.GetItem()) != kTreeItemProfile) return event.Skip();
  // Put off until the tree has finished with this event, since choosing can end the dialog while
  // the tree is still handling the double click.
  CallAfter([this] { ChooseProfile(kCmdStartProfile); });
}

// Common entry for tool bar and keys. A key arrives here even when its tool is disabled, so the
// commands that depend on the selection check it again themselves.
void CAddrBookDlg::RunCommand(int id) {
  switch (id) {
    case kCmdStartProfile:
      ChooseProfile(kCmdStartProfile);
      break;
    case kCmdNewProfile:
      OnNewProfile();
      break;
    case kCmdEditProfile:
      OnEditProfile();
      break;
    case kCmdRename:
      if (CommandAllowed(id, tree_->GetItemKind(tree_->GetSelection()))) tree_->EditItemLabel(tree_->GetSelection());
      break;
    case kCmdCloneProfile:
      OnClone();
      break;
    case kCmdDelete:
      OnDelete();
      break;
    case kCmdNewFolder:
      OnNewFolder();
      break;
    case kCmdRefresh:
      OnRefresh();
      break;
    case kCmdFocusTree:
      FocusTree();
      break;
    default:
      return;
  }
  // Start may just have ended the dialog, and then there is no tool bar state left to update.
  if (IsModal()) UpdateToolBarState();
}

// Callers go by the kind, not by the returned item. For a folder or profile it is kept only if the
// disk agrees; any other kind is passed back as it is, without a look at the disk. After a
// mismatch the tree has been reread, so items the caller fetched earlier must not be used again.
wxTreeItemId CAddrBookDlg::CheckedSelection(int* kind) {
  wxTreeItemId selection = tree_->GetSelection();
  *kind = tree_->GetItemKind(selection);
  if (*kind != kTreeItemFolder && *kind != kTreeItemProfile) return selection;
  IKwWideString path;
  if (tree_->GetItemPath(selection, path, nullptr, true, true) && Exists(path, *kind)) return selection;
  // What the item stands for is gone (changed outside, or by a file
  // operation that failed halfway): show the disk as it is now.
  tree_->RefreshTree(true);
  UpdateToolBarState();
  *kind = kTreeItemNone;
  return wxTreeItemId();
}

// Ends the dialog with the given result, but only once every check has passed. If one fails, the
// dialog stays open and the caller's string keeps its old text.
void CAddrBookDlg::ChooseProfile(int result) {
  int kind = kTreeItemNone;
  wxTreeItemId selection = CheckedSelection(&kind);
  if (kind != kTreeItemProfile || !profile_) return;
  IKwWideString path;
  if (!tree_->GetItemPath(selection, path, nullptr, false, true)) return;
  std::u16string name = ProfileNameFromTreePath(path.GetString());
  if (name.empty()) return;
  // The name is stored before End, so it is in place when DoModal returns.
  profile_->Reassign(name.c_str());
  End(result);
}

// The file is created first and then opened in the editor, so the editor always works on a file
// that exists. Answer 1 keeps it and goes on to naming; any other answer takes the file and its
// item away again.
void CAddrBookDlg::OnNewProfile() {
  wxTreeItemId selection = tree_->GetSelection();
  if (!CommandAllowed(kCmdNewProfile, tree_->GetItemKind(selection))) return;
  IKwWideString fullPath;
  wxTreeItemId created;
  if (!tree_->NewProfile(selection, &fullPath, &created)) {
    ShowWriteError();
    tree_->RefreshTree(true);
    return;
  }
  if (!created.IsOk() || !IsExistingFile(fullPath.GetString())) return FocusTree();
  CAddrBookItemEditDlg editor(this);
  editor.SetProfilePath(std::u16string(fullPath.GetString(), size_t(fullPath.length)));
  if (editor.DoModal() == 1) {
    // The focus goes to the tree before the label edit starts; setting it afterwards would take it
    // out of the edit field.
    FocusTree();
    tree_->EditItemLabel(created);  // the user names it now
    return;
  }
  // Cancelled: no "New Profile" is left behind; its folder is selected
  // again, as a tree view does when the selected item goes.
  if (std::remove(NativePath(fullPath.GetString()).c_str()) == 0) {
    wxTreeItemId folder = tree_->GetItemParent(created);
    // The parent is fetched and selected while the new item still exists, as the deleted item
    // could not be asked for it.
    if (folder.IsOk()) tree_->SelectItem(folder);
    tree_->Delete(created);
  }
  FocusTree();
}

void CAddrBookDlg::OnEditProfile() {
  int kind = kTreeItemNone;
  wxTreeItemId selection = CheckedSelection(&kind);
  if (kind != kTreeItemProfile) return;
  IKwWideString fullPath;
  if (!tree_->GetItemPath(selection, fullPath, nullptr, true, true) || fullPath.IsEmpty()) return;
  CAddrBookItemEditDlg editor(this);
  editor.SetProfilePath(std::u16string(fullPath.GetString(), size_t(fullPath.length)));
  // The answer is not used: saved or cancelled, the item keeps its name and place in the tree.
  editor.DoModal();
  FocusTree();
}

void CAddrBookDlg::OnClone() {
  // Done first, so that it cannot disturb the label edit that starts on the copy.
  FocusTree();
  int kind = kTreeItemNone;
  wxTreeItemId selection = CheckedSelection(&kind);
  if (kind != kTreeItemProfile) return;
  wxTreeItemId copy = tree_->CloneProfile(selection);
  if (copy.IsOk()) {
    tree_->EditItemLabel(copy);
    return;
  }
  ShowWriteError();
  tree_->RefreshTree(true);
}

void CAddrBookDlg::OnDelete() {
  int kind = kTreeItemNone;
  // Only the kind is wanted here, because DeleteSelected works on the tree's own selection.
  CheckedSelection(&kind);
  if (!CommandAllowed(kCmdDelete, kind)) return;
  // Refused, cancelled or failed halfway: the tree shows the disk again.
  if (!tree_->DeleteSelected()) tree_->RefreshTree(true);
  FocusTree();
}

void CAddrBookDlg::OnNewFolder() {
  FocusTree();
  wxTreeItemId selection = tree_->GetSelection();
  if (!CommandAllowed(kCmdNewFolder, tree_->GetItemKind(selection))) return;
  if (tree_->NewFolder(selection)) return;
  ShowWriteError();
  tree_->RefreshTree(true);
}

void CAddrBookDlg::OnRefresh() {
  IKwWideString root;
  // The folder is looked up again rather than kept from the start, so a profile folder changed in
  // the settings is picked up. Without settings the root stays empty.
  if (CAppSettings* settings = GetAppSettings()) settings->GetFolderPath(root, kProfilesFolderKind);
  tree_->SetRootPath(root.GetString());
  tree_->RefreshTree(true);
  FocusTree();
}

void CAddrBookDlg::ShowWriteError() {
  IKwWideString text;
  MessageBoxW(this, text.LoadString(kWriteFailedText), ToU16String(GetTitle()).c_str(), MB_ICONHAND);
}

void CAddrBookDlg::FocusTree() { tree_->SetFocus(); }

// Turns the dialog's result into the launcher's codes: 1 becomes kAddressBookSelect, Start's
// command id becomes kAddressBookStart, and anything else, such as 2 from Escape, becomes 0. The
// dialog holds only a pointer to profile, which outlives it here.
int32_t RunAddressBook(wxWindow* owner, AppContext&, IKwWideString& profile) {
  CAddrBookDlg dialog(owner);
  dialog.SetProfileText(&profile);
  switch (dialog.DoModal()) {
    case 1:
      return kAddressBookSelect;
    case kCmdStartProfile:
      return kAddressBookStart;
    default:
      return 0;
  }
}

}  // namespace qvn
