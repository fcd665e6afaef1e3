/*
 * Runs a modal message box whose dialog lives only for the length of one DoModal call. DoModal
 * stores its arguments in the members, OnInitDialog builds the controls from them, and
 * RecalcLayout places the controls then and on each later resize. The button set is worked out
 * from the type bits each time, so creation and layout agree on ids and order. The members that
 * point into the dialog are reset when it ends.
 */
#include "ui/msg_box.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/edit_text.h"
#include "ui/in_house_dialog.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"

namespace qvn {

IKwMsgBox::IKwMsgBox() : type(MB_ICONINFORMATION) {}

IKwMsgBox::~IKwMsgBox() { DestroyHeldWindow(sizeGrip); }

// With one button ids[1] is not written, so callers must go by the count. Type 0x24 (MB_YESNO with
// MB_ICONQUESTION) masks to 4 and gives Yes and No; MB_YESNOCANCEL gives the same two, without a
// Cancel button.
int IKwMsgBox::ButtonsOf(uint32_t type, int ids[2]) {
  switch (type & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
      ids[0] = IDYES;
      ids[1] = IDNO;
      return 2;
    case MB_RETRYCANCEL:
      ids[0] = IDRETRY;
      ids[1] = IDCANCEL;
      return 2;
    default:  // MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE and the rest
      ids[0] = IDOK;
      return 1;
  }
}

namespace {

wxArtID IconOfType(uint32_t type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return wxART_ERROR;
    case MB_ICONQUESTION: return wxART_QUESTION;
    case MB_ICONEXCLAMATION: return wxART_WARNING;
    default: return wxART_INFORMATION;
  }
}

}  // namespace

// The text and caption pointers are stored as they are, so both strings must stay alive until the
// call returns. The parent may be any control, as its top-level window becomes the owner.
int IKwMsgBox::DoModal(const char16_t* text_, const char16_t* caption_, uint32_t type_, wxWindow* parent) {
  text = text_;
  caption = caption_;
  type = type_;
  IKwInHouseDialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxEmptyString);
  window = &dialog;
  OnInitDialog();
  int result = dialog.ShowModal();
  window = nullptr;
  // The next run's creating pass relies on this null to stop after the button row instead of
  // placing an edit of the destroyed dialog.
  textEdit_ = nullptr;
  return result;
}

void IKwMsgBox::OnInitDialog() {
  if (caption) window->SetTitle(ToWxString(caption));
  // The buttons exist before the text, so the default button is first in
  // the tab order and takes the focus.
  RecalcLayout(true);
  textEdit_ = CreateTextEdit(window, true);
  AppendEditText(textEdit_, text, caretAtEnd != 0);
  IKwMetrics metrics = IKwMetrics::Current();
  sizeGrip = CreateSizeGrip(window);
  PlaceSizeGrip(window, sizeGrip.get(), metrics);
  // A starting size in character units: with 8 x 16 characters it is 360 x 240. The layout after
  // it gives the edit its width before the height is fitted to the text, and the fitted height
  // then needs a layout of its own.
  window->SetSize(wxSize(45 * window->GetCharWidth(), 15 * window->GetCharHeight()));
  RecalcLayout(false);
  FitDialogHeightToText(textEdit_, window, metrics);
  RecalcLayout(false);
  window->SetIcon(wxArtProvider::GetIcon(IconOfType(type), wxART_FRAME_ICON));
  CenterWindowOnParent(window);
  uint32_t icon = type & MB_ICONMASK;
  if (icon == MB_ICONHAND || icon == MB_ICONEXCLAMATION) wxBell();
  // Set last, so the size changes above do not call it while controls are still being made. It
  // captures this, which outlives the dialog because DoModal waits for the dialog to end.
  window->onSize = [this] { RecalcLayout(false); };
}

void IKwMsgBox::RecalcLayout(bool create) {
  int ids[2];
  int count = ButtonsOf(type, ids);
  if (create) {
    for (int i = 0; i < count; ++i) window->AddButton(ids[i], i == 0);
    if (wxWindow* first = window->FindWindow(ids[0])) first->SetFocus();
  }
  IKwMetrics metrics = IKwMetrics::Current();
  PlaceSizeGrip(window, sizeGrip.get(), metrics);
  wxSize client = window->GetClientSize();
  int row = LayoutButtonRow(window, ids, count, client.x, client.y, create, metrics);
  // The creating pass ends here, before there is an edit. Later, with a 360 x 200 client, borders
  // of 1 and a row of 40, the edit starts at (-1, -1) and is 362 x 161, so its bottom lies at 160,
  // where the row begins.
  if (!textEdit_) return;
  // Left, right and top borders lie one border width outside the client
  // area; the bottom touches the button row.
  PlaceTextEdit(textEdit_,
                wxRect(-metrics.cxBorder, -metrics.cyBorder, client.x + 2 * metrics.cxBorder,
                       client.y - row + metrics.cyBorder),
                6 * metrics.cxBorder, 4 * metrics.cyBorder);
  wxTextCtrl* edit = textEdit_;
  // Scrolling to the caret waits until the current event is done, so that it works on the edit's
  // new size. The call is queued on the dialog and goes away with it.
  window->CallAfter([edit] { edit->ShowPosition(edit->GetInsertionPoint()); });
}

}  // namespace qvn
