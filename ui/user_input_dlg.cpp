/*
 * Runs one modal question from a dialog object that lives on DoModal's stack. DoModal stores the
 * arguments, OnInitDialog builds and sizes the controls, and the dialog's onEnd callback moves the
 * typed text into answer. RecalcLayout stacks everything from the bottom up: button row, answer
 * band, then the prompt in what is left, so each step needs the result of the one before. The
 * window and edit pointers are valid only while DoModal runs.
 */
#include "ui/user_input_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "ui/button_row.h"
#include "ui/edit_text.h"
#include "ui/in_house_dialog.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {
const int kButtons[] = {1, 2};
}  // namespace

IKwUserInputDlg::~IKwUserInputDlg() { DestroyHeldWindow(sizeGrip); }

int IKwUserInputDlg::DoModal(const char16_t* prompt_, const char16_t* caption_, int masked,
                             const char16_t* initialAnswer, wxWindow* parent) {
  prompt = prompt_;
  caption = caption_;
  mask = masked;
  answer.Reassign(initialAnswer);
  IKwInHouseDialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxEmptyString);
  window = &dialog;
  // Only id 1 replaces answer; with another id it keeps what Reassign gave it. The local wxString
  // is a second copy of the typed text, so it is wiped as soon as it has been converted.
  dialog.onEnd = [this](int id) {
    if (id == 1) {
      wxString typed = answerEdit_->GetValue();
      answer.Assign(nullptr, 0);
      AssignFromWx(answer, typed);
      WipeWxString(typed);
    }
    // The toolkit's copy of a secret goes before the dialog does.
    answerEdit_->ChangeValue(wxEmptyString);
  };
  OnInitDialog();
  int result = dialog.ShowModal();
  window = nullptr;
  // Both edits are children of the local dialog and go with it, so the pointers must not outlive
  // this call.
  answerEdit_ = promptEdit_ = nullptr;
  return result;
}

// The order matters. The first layout runs before the prompt edit exists and so places only the
// buttons and the answer band. The second gives the prompt edit its width before the height is
// fitted to its text, the third follows the fitted height, and centring comes last because it
// needs the final size.
void IKwUserInputDlg::OnInitDialog() {
  if (caption) window->SetTitle(ToWxString(caption));
  answerEdit_ = CreateAnswerEdit(window, mask != 0);
  answerEdit_->ChangeValue(ToWxString(answer));
  answerEdit_->SetInsertionPointEnd();
  RecalcLayout(true);
  IKwMetrics metrics = IKwMetrics::Current();
  sizeGrip = CreateSizeGrip(window);
  PlaceSizeGrip(window, sizeGrip.get(), metrics);
  window->SetIcon(wxArtProvider::GetIcon(wxART_QUESTION, wxART_FRAME_ICON));
  promptEdit_ = CreateTextEdit(window, false);
  AppendEditText(promptEdit_, prompt, true);
  window->SetSize(wxSize(45 * window->GetCharWidth(), 15 * window->GetCharHeight()));
  RecalcLayout(false);
  FitDialogHeightToText(promptEdit_, window, metrics);
  RecalcLayout(false);
  CenterWindowOnParent(window);
  window->onSize = [this] { RecalcLayout(false); };
  window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintAnswerBand(); });
  window->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    if (e.IsShown() && answerEdit_) {
      wxTextCtrl* edit = answerEdit_;
      // Focus is set from the event queue, after the show event has been handled.
      window->CallAfter([edit] { edit->SetFocus(); });
    }
    e.Skip();
  });
  // Enter in the answer edit confirms.
  answerEdit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { window->End(1); });
}

// Pass create as true once only, since each such call adds the two buttons again.
void IKwUserInputDlg::RecalcLayout(bool create) {
  if (create) {
    window->AddButton(1, true);
    window->AddButton(2, false);
  }
  IKwMetrics metrics = IKwMetrics::Current();
  PlaceSizeGrip(window, sizeGrip.get(), metrics);
  wxSize client = window->GetClientSize();
  int row = LayoutButtonRow(window, kButtons, 2, client.x, client.y, create, metrics);
  PlaceAnswerBand(client, row);
  if (!promptEdit_) return;
  PlaceTextEdit(promptEdit_,
                wxRect(metrics.cxBorder, metrics.cyBorder, client.x - 2 * metrics.cxBorder,
                       band_.y - 2 * metrics.cyBorder),
                7 * metrics.cxBorder, 5 * metrics.cyBorder);
  wxTextCtrl* edit = promptEdit_;
  // The edit is captured by value, so the queued call does not read promptEdit_, which DoModal
  // resets.
  window->CallAfter([edit] { edit->ShowPosition(edit->GetInsertionPoint()); });
}

void IKwUserInputDlg::PlaceAnswerBand(const wxSize& client, int rowHeight) {
  if (!answerEdit_) return;
  IKwMetrics metrics = IKwMetrics::Current();
  window->RefreshRect(band_);
  int height = answerEdit_->GetSize().y;
  int bandBottom = client.y - rowHeight;
  // With a client height of 200, a row of 40, an edit 24 high and cyBorder 1, the edit starts at
  // 160 - 6 - 24 = 130 and the band covers 125 up to 160, 35 high.
  int editTop = bandBottom - 6 * metrics.cyBorder - height;
  band_ = wxRect(0, editTop - 5 * metrics.cyBorder, client.x, bandBottom - (editTop - 5 * metrics.cyBorder));
  answerEdit_->SetSize(5 * metrics.cxBorder, editTop, client.x - 10 * metrics.cxBorder, height);
  // The old band was invalidated before the move and the new one is now, so no stale edge lines
  // stay behind.
  window->RefreshRect(band_);
}

void IKwUserInputDlg::PaintAnswerBand() {
  wxPaintDC dc(window);
  if (band_.IsEmpty()) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetSysColor(COLOR_WINDOW)));
  dc.DrawRectangle(band_);
  // A sunken edge on the top and bottom sides only.
  int top = band_.y, bottom = band_.GetBottom(), right = band_.GetRight();
  dc.SetPen(wxPen(GetSysColor(COLOR_BTNSHADOW)));
  // DrawLine leaves out its end point, hence right + 1 to reach the last column.
  dc.DrawLine(band_.x, top, right + 1, top);
  dc.SetPen(wxPen(GetSysColor(COLOR_3DDKSHADOW)));
  dc.DrawLine(band_.x, top + 1, right + 1, top + 1);
  dc.SetPen(wxPen(GetSysColor(COLOR_BTNHIGHLIGHT)));
  dc.DrawLine(band_.x, bottom, right + 1, bottom);
  dc.SetPen(wxPen(GetSysColor(COLOR_3DLIGHT)));
  dc.DrawLine(band_.x, bottom - 1, right + 1, bottom - 1);
}

}  // namespace qvn
