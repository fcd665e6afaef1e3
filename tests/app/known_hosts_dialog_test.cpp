// The known-hosts dialog on a real display: its list, the Delete button and
// key, the minimum size, Save and Cancel, and the Retry box of a failed save.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "app/known_hosts_dialog.h"
#include "app/model/text_convert.h"
#include "key_fixtures.h"
#include "platform/message_box_flags.h"
#include "support/temp_dir.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using test::MustRun;
using test::ReadWholeFile;
using test::TempDir;

// A folder with a "known_hosts2" of three hosts and a comment.
struct KnownHostsFolder {
  TempDir dir;
  std::string base64;
  std::string path;
  std::string text;

  // The constructor makes a single RSA key and uses it for every host line, so the rows differ
  // only in host and port. The hosts stand in the file in the reverse of the order the list shows,
  // so a list that kept file order would fail the row checks.
  KnownHostsFolder() {
    std::istringstream pub(ReadWholeFile(test::MakeSshKeygenKey(dir, "key", "rsa", 1024) + ".pub"));
    std::string type;
    // A .pub line reads "ssh-rsa", base64 key, comment; two extractions take the first two words
    // and leave the comment unread.
    pub >> type >> base64;
    text = "# accepted hosts\n"
           "zeta.example ssh-rsa " + base64 + "\n"
           "[alpha.example]:2222 ssh-rsa " + base64 + "\n"
           "10.0.0.1 ssh-rsa " + base64 + "\n";
    path = dir.write("ssh/known_hosts2", text);
  }
  // The slash at the end belongs to the value: the load-failure text quotes this folder exactly as
  // it is returned here.
  std::u16string folder() const { return FromAnsi((dir.path() + "/ssh/").c_str()); }
};

std::string Cell(wxListCtrl& list, long row, int column) { return list.GetItemText(row, column).ToStdString(); }

// Clicks a row of the list (with Ctrl to add it to the selection).
void ClickRow(wxListCtrl& list, long row, bool add) {
  // ASSERT_TRUE returns from this helper only, so after a missing row the calling test goes on and
  // fails at its own selection check.
  wxRect rect;
  ASSERT_TRUE(list.GetItemRect(row, rect));
  // GetItemRect gives client coordinates while the simulated mouse works in screen coordinates.
  // The point is 20 pixels into the row at half its height: a row at y 40 with height 18 is
  // clicked at y 49.
  wxPoint at = list.ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2));
  if (add) {
    // Ctrl has to be down before the click is handled, hence the pump between the two. Without the
    // KeyUp the key would stay pressed for all later simulated input.
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_CONTROL);
    uitest::Pump(30);
    uitest::ClickAt(at);
    sim.KeyUp(WXK_CONTROL);
    uitest::Pump(30);
  } else {
    uitest::ClickAt(at);
  }
}

}  // namespace

TEST(KnownHostsDialog, ListsTheHostsAndDeletesTheSelectedOnesOnSave) {
  KnownHostsFolder hosts;
  wxFrame owner(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(40, 40), wxSize(700, 500));
  owner.Show();
  uitest::Pump(50);
  // One answer for the one question expected; the call count after the dialog shows that deleting
  // two rows asks once, not once per row.
  uitest::ScriptedMessageBoxes boxes({IDYES});

  CSSHKnownHostsDlg dialog(&owner);
  ASSERT_TRUE(dialog.Load(hosts.folder().c_str(), true));
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "SSH Known Hosts");
    EXPECT_EQ(d.FindWindow(1)->GetLabel(), "Save");
    EXPECT_EQ(d.FindWindow(2)->GetLabel(), "Cancel");
    wxListCtrl& list = *dialog.list();
    EXPECT_EQ(list.GetId(), kKnownHostsListId);
    ASSERT_EQ(list.GetColumnCount(), 4);
    const char* titles[] = {"Address", "Port", "Type", "Fingerprint"};
    for (int c = 0; c < 4; ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      list.GetColumn(c, column);
      EXPECT_EQ(column.GetText(), titles[c]);
    }
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(Cell(list, 0, 0), "10.0.0.1");
    EXPECT_EQ(Cell(list, 1, 0), "alpha.example");
    EXPECT_EQ(Cell(list, 1, 1), "2222");
    EXPECT_EQ(Cell(list, 2, 0), "zeta.example");
    EXPECT_EQ(Cell(list, 2, 1), "");
    EXPECT_EQ(Cell(list, 2, 2), "RSA / 1024 bits / SSH2");
    // 47 characters fit 16 bytes as hex pairs with a separator between them: 32 + 15.
    EXPECT_EQ(Cell(list, 2, 3).size(), 47u);
    EXPECT_GE(d.GetSize().x, 390);
    EXPECT_EQ(d.GetSize().y, 290);

    // Delete sits at the left end of the button row, disabled until rows
    // are selected.
    wxWindow* remove = d.FindWindow(kDeleteKnownHostsId);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->GetLabel(), "Delete");
    EXPECT_FALSE(remove->IsEnabled());
    EXPECT_EQ(remove->GetRect().y, d.FindWindow(2)->GetRect().y);
    EXPECT_LT(remove->GetRect().x, d.FindWindow(1)->GetRect().x);
    uitest::Capture(&d, "known_hosts_dialog");

    // The plain click selects row 0 alone and the Ctrl click adds row 2. The two are not adjacent,
    // so the row between them must survive and move up to index 0.
    ClickRow(list, 0, false);
    ClickRow(list, 2, true);
    EXPECT_TRUE(uitest::PumpUntil([&] { return list.GetSelectedItemCount() == 2; }));
    EXPECT_TRUE(remove->IsEnabled());
    uitest::Capture(&d, "known_hosts_dialog_selected");

    // The Delete key acts as the button: one question, then the rows go.
    list.SetFocus();
    // A simulated key goes to the window with the focus, so the list has to have it first. The
    // scripted Yes then takes the count from 3 to 1.
    uitest::PressKey(WXK_DELETE);
    EXPECT_TRUE(uitest::PumpUntil([&] { return list.GetItemCount() == 1; }));
    EXPECT_EQ(Cell(list, 0, 0), "alpha.example");

    // It cannot be made smaller than 340 by 210.
    d.SetSize(200, 100);
    uitest::Pump(100);
    EXPECT_GE(d.GetSize().x, 340);
    EXPECT_GE(d.GetSize().y, 210);
    // Save comes last because it closes the dialog; the file is compared only after the modal loop
    // has ended.
    uitest::ClickAt(uitest::CentreOf(d.FindWindow(1)));
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"Delete selected 2 items?");
  EXPECT_EQ(boxes.calls()[0].caption, u"QVN (Quorvane)");
  EXPECT_EQ(boxes.calls()[0].style, MB_YESNO | MB_ICONEXCLAMATION);
  // What was not deleted stays as it was written, including the comment line and the brackets
  // around the host with a port.
  EXPECT_EQ(ReadWholeFile(hosts.path), "# accepted hosts\n[alpha.example]:2222 ssh-rsa " + hosts.base64 + "\n");
}

TEST(KnownHostsDialog, CancelAndAFailedSaveLeaveTheFile) {
  KnownHostsFolder hosts;
  {  // Cancel after a deletion writes nothing.
    // Each half has its own scope, so its scripted answers and recorded calls don't mix with the
    // other's.
    uitest::ScriptedMessageBoxes boxes({IDYES});
    CSSHKnownHostsDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Load(hosts.folder().c_str(), true));
    int result = uitest::RunModal(dialog, [&](wxDialog& d) {
      dialog.list()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      uitest::ClickButton(d, kDeleteKnownHostsId);
      // Escape may only follow once the row is gone, or the test would cancel a dialog with
      // nothing deleted.
      EXPECT_TRUE(uitest::PumpUntil([&] { return dialog.list()->GetItemCount() == 2; }));
      uitest::PressKey(WXK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.calls().size(), 1u);
    // rfind with position 0 compares the start of the text only. A single row is named in the
    // question, where several rows are only counted.
    EXPECT_EQ(ToAnsi(boxes.calls()[0].text).rfind("Delete 10.0.0.1 / RSA / 1024 bits / SSH2 /\n", 0), 0u);
    // A deletion lives in the dialog alone until Save, so the file still has all three hosts.
    EXPECT_EQ(ReadWholeFile(hosts.path), hosts.text);
  }
  {  // The file cannot be written: Retry tries again, Cancel gives up.
    // Answers are used in order: Yes to the deletion, Retry to the first failed save, Cancel to
    // the second. That makes the three calls counted below.
    uitest::ScriptedMessageBoxes boxes({IDYES, IDRETRY, IDCANCEL});
    CSSHKnownHostsDlg dialog(nullptr);
    // Loading has to come before the swap, while the path still names a readable file.
    ASSERT_TRUE(dialog.Load(hosts.folder().c_str(), true));
    // Something that even root cannot replace: a folder took the file's place.
    const std::string moved = hosts.path + ".kept";
    ASSERT_EQ(rename(hosts.path.c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(hosts.path.c_str(), 0700), 0);
    int result = uitest::RunModal(dialog, [&](wxDialog& d) {
      dialog.list()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      uitest::ClickButton(d, kDeleteKnownHostsId);
      EXPECT_TRUE(uitest::PumpUntil([&] { return dialog.list()->GetItemCount() == 2; }));
      // Save is clicked once; the second attempt comes from the Retry answer. Giving up there ends
      // the dialog with IDCANCEL.
      uitest::ClickButton(d, 1);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.calls().size(), 3u);
    // Call 0 is the deletion question, so the two save failures are calls 1 and 2.
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(boxes.calls()[i].text,
                u"Saving known host list failed! Please make sure you have enough free storage space and proper "
                u"write-permission.");
      EXPECT_EQ(boxes.calls()[i].caption, u"QVN (Quorvane)");
      EXPECT_EQ(boxes.calls()[i].style, MB_RETRYCANCEL | MB_ICONERROR);
    }
    // The folder has to go before the rename, since a file cannot be renamed over a folder. rmdir
    // takes only an empty one, so a leftover inside would make the comparison below fail.
    rmdir(hosts.path.c_str());
    rename(moved.c_str(), hosts.path.c_str());
    EXPECT_EQ(ReadWholeFile(hosts.path), hosts.text);
  }
}

TEST(KnownHostsDialog, AnUnreadableFileShowsTheBoxAndNoDialog) {
  KnownHostsFolder hosts;
  int fd = open(hosts.path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Extends the file to 3 * 2^30 = 3221225472 bytes, above the signed 32-bit limit of 2147483647.
  // The LL suffix keeps the shift itself from overflowing an int.
  ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);  // too large for the reader
  close(fd);
  uitest::ScriptedMessageBoxes boxes;
  CSSHKnownHostsDlg dialog(nullptr);
  // Load shows the box itself and returns false, so a caller has to check it before running the
  // dialog.
  EXPECT_FALSE(dialog.Load(hosts.folder().c_str(), true));
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"Loading known host list failed! Please check the known host files in '" +
                                       hosts.folder() + u"' and try again.");
  EXPECT_EQ(boxes.calls()[0].style, MB_ICONERROR);
}

}  // namespace qvn
