// The native file and folder dialogs: key files without a dot are listed
// and chosen, a long multi-selection comes back whole, Escape cancels, and
// only an existing folder is confirmed.

#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <algorithm>

#include "support/temp_dir.h"
#include "ui/file_dialogs.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::PressKey;
using uitest::TypeText;

// Checks the helpers around the dialogs without opening one.
TEST(FileDialogRules, DefaultFilterWildcardAndSelectionSplit) {
  std::vector<FileFilter> all = DefaultFileFilter();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, u"All Files (*.*)");
  EXPECT_EQ(all[0].second, u"*");
  EXPECT_EQ(BuildWildcard(all), "All Files (*.*)|*");
  EXPECT_EQ(BuildWildcard({{u"Keys", u"*.pem"}, {u"All", u"*"}}), "Keys|*.pem|All|*");

  // A single path stays whole in names and leaves folder empty; two or more are split into a
  // shared folder and bare names.
  FileSelection one = SplitSelection({u"/home/u/.ssh/id_rsa"});
  EXPECT_TRUE(one.folder.empty());
  EXPECT_EQ(one.names, std::vector<std::u16string>{u"/home/u/.ssh/id_rsa"});
  FileSelection many = SplitSelection({u"/k/id_rsa", u"/k/id_rsa.pub", u"/k/other.key"});
  EXPECT_EQ(many.folder, u"/k");
  EXPECT_EQ(many.names, (std::vector<std::u16string>{u"id_rsa", u"id_rsa.pub", u"other.key"}));
  // For files directly under the root, the shared folder must be "/" and not the empty text left
  // by cutting at the last slash.
  EXPECT_EQ(SplitSelection({u"/a", u"/b"}).folder, u"/");
  EXPECT_TRUE(IsFileSystemFolder(u"/tmp"));
  EXPECT_FALSE(IsFileSystemFolder(u"/etc/hostname"));
  EXPECT_FALSE(IsFileSystemFolder(u"/no/such/folder"));
  EXPECT_FALSE(IsFileSystemFolder(u""));
  // Only the line break is dropped; the blank before it stays and keeps the two words apart.
  EXPECT_EQ(FolderDialogTitle(u"Selected folder will be used for storing \nconfiguration and session profiles."),
            "Selected folder will be used for storing configuration and session profiles.");
}

// Reduces paths to sorted base names, so that the order in which the chooser returns a selection
// does not matter. A path without a slash stays whole, because npos + 1 wraps to 0.
std::vector<std::string> Names(const std::vector<std::u16string>& paths) {
  std::vector<std::string> out;
  for (const std::u16string& p : paths) {
    std::string utf8 = ToWxString(p.c_str(), static_cast<int32_t>(p.size())).utf8_string();
    out.push_back(utf8.substr(utf8.find_last_of('/') + 1));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the same dialog object twice, first confirmed and then cancelled, to check both the result
// and that it is cleared.
TEST(FileDialog, SelectAllReturnsEveryKeyIncludingThoseWithoutADot) {
  test::TempDir keys;
  for (const char* name : {"id_rsa", "id_rsa.pub", "other.key"}) keys.write(name, "key\n");
  CFileDialogEx dialog(nullptr);
  dialog.title = u"Add private key(s)...";
  dialog.initialFolder = ToU16String(wxString::FromUTF8(keys.path()));
  dialog.allowMultiSelect = true;
  // The handler must be set before DoModal, which does not return until the dialog is closed; the
  // key presses in here are what closes it.
  uitest::WhenNativeDialogShown([](const wxRect& chooser) {
    uitest::Pump(600);  // the chooser reads the folder
    uitest::CaptureScreen(chooser, "file_dialog_keys");
    PressKey('A', wxMOD_CONTROL);
    PressKey(WXK_RETURN);
  });
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(Names(dialog.paths), (std::vector<std::string>{"id_rsa", "id_rsa.pub", "other.key"}));
  EXPECT_EQ(dialog.selection.folder, ToU16String(wxString::FromUTF8(keys.path())));
  EXPECT_EQ(dialog.selection.names.size(), 3u);

  // The paths of the first run are still in the object, so the empty list expected below shows
  // that cancelling clears them.
  uitest::WhenNativeDialogShown([](const wxRect&) {
    uitest::Pump(300);
    PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(dialog.paths.empty());
}

// 60 names of 44 characters: far beyond the 2048 characters a fixed buffer
// held, which dropped such a choice as if it had been cancelled.
TEST(FileDialog, AMultiSelectionLongerThanAnyFixedBufferComesBackWhole) {
  test::TempDir keys;
  std::vector<std::string> made;
  for (int i = 0; i < 60; ++i) {
    char name[64];
    // The zero-padded number makes the order of creation the sorted order too, so made can be
    // compared with the output of Names as it is.
    std::snprintf(name, sizeof name, "key-with-a-rather-long-descriptive-name-%03d", i);
    keys.write(name, "key\n");
    made.push_back(name);
  }
  CFileDialogEx dialog(nullptr);
  dialog.initialFolder = ToU16String(wxString::FromUTF8(keys.path()));
  dialog.allowMultiSelect = true;
  uitest::WhenNativeDialogShown([](const wxRect&) {
    uitest::Pump(800);
    PressKey('A', wxMOD_CONTROL);
    PressKey(WXK_RETURN);
  });
  ASSERT_EQ(dialog.DoModal(), 1);
  size_t total = 0;
  // The 1 stands for a separator after each path. Names and separators alone give 60 * (43 + 1) =
  // 2640, so the total passes 2048 however short the temporary folder's path is.
  for (const std::u16string& p : dialog.paths) total += p.size() + 1;
  EXPECT_GT(total, 2048u);
  EXPECT_EQ(Names(dialog.paths), made);
}

// Types a path into the chooser, then reopens the same dialog and cancels it.
TEST(FolderDialog, TypedFolderIsConfirmedAndEscapeIsNot) {
  test::TempDir home;
  // Writing the file also creates its parent folder, which is the one to be chosen; it has to
  // exist for the dialog to confirm it.
  home.write("Quorvane/options.inx", "<QuorvaneOptions/>");
  std::string target = home.path() + "/Quorvane";
  IKwFolderSelectDlg dialog(nullptr);
  dialog.title = u"Selected folder will be used for storing \nconfiguration and session profiles.";
  dialog.initialFolder = ToU16String(wxString::FromUTF8(home.path()));
  uitest::WhenNativeDialogShown([&](const wxRect& chooser) {
    uitest::Pump(500);
    // Ctrl+L opens the GTK chooser's location field. The slash typed at the end points into the
    // folder, while the result is expected without it.
    PressKey('L', wxMOD_CONTROL);
    TypeText((target + "/").c_str());
    uitest::Pump(200);
    uitest::CaptureScreen(chooser, "folder_dialog");
    PressKey(WXK_RETURN);
  });
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.folder, ToU16String(wxString::FromUTF8(target)));

  uitest::WhenNativeDialogShown([](const wxRect&) {
    uitest::Pump(300);
    PressKey(WXK_ESCAPE);
  });
  // As with the file dialog, 2 means cancelled, and the folder confirmed in the first run must not
  // remain.
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(dialog.folder.empty());
}

}  // namespace
}  // namespace qvn
