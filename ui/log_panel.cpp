#include "ui/log_panel.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/dcclient.h>

#include "ui/drawing_helpers.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

IKwLogPanel::~IKwLogPanel() {
  Unhook();
  if (panel_) panel_->Destroy();
}

wxRect IKwLogPanel::PanelRect(const wxSize& client, int cap) {
  wxRect r(2 * cap, 3 * cap, client.x - 4 * cap, client.y - 6 * cap);
  if (r.width < 10 * cap) {
    r.width = 10 * cap;
    r.x = (client.x - r.width) / 2;
  }
  if (r.height < 5 * cap) {
    r.height = 5 * cap;
    r.y = (client.y - r.height) / 2;
  }
  return r;
}

void IKwLogPanel::Show(wxWindow* parent) {
  if (!panel_) {
    if (!parent) return;
    parent_ = parent;
    panel_ = new wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, 100),
                         wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxCLIP_CHILDREN);
    panel_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    panel_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Layout(); });
    panel_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { SetFocus(); });
    // The owner's keys work while the panel has the focus, as they do in
    // the owner's own children: its accelerator table, its commands going to
    // the owner.
    if (const wxAcceleratorTable* keys = parent->GetAcceleratorTable(); keys && keys->IsOk())
      panel_->SetAcceleratorTable(*keys);
    panel_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
      if (parent_) parent_->GetEventHandler()->ProcessEvent(event);
    });
    parent->Bind(wxEVT_MOVE, &IKwLogPanel::OnParentMove, this);
    parent->Bind(wxEVT_SHOW, &IKwLogPanel::OnParentShow, this);
    parent->Bind(wxEVT_ICONIZE, &IKwLogPanel::OnParentIconize, this);
  }
  if (!text_) {
    text_ = new wxTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxTE_NOHIDESEL | wxBORDER_NONE);
    text_->SetFont(parent_->GetFont());
    std::u16string kept = buffer_.Take();
    text_->ChangeValue(ToWxString(kept));
    long end = text_->GetLastPosition();
    text_->SetSelection(end, end);
    text_->ShowPosition(end);
  }
  if (!close_) {
    int w = 0, h = 0;
    parent_->GetTextExtent("Close", &w, &h);
    close_ = new wxButton(panel_, 1, "Close");
    close_->SetFont(parent_->GetFont());
    // A GTK button is never drawn lower than its best height.
    close_->SetSize(w + 2 * h, std::max(3 * h / 2, close_->GetBestSize().y));
    close_->SetDefault();
    close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The button goes with the panel: close once its handler is done, if
      // this object still exists then.
      std::weak_ptr<int> alive = alive_;
      if (panel_) panel_->CallAfter([this, alive] {
        if (alive.lock()) Close();
      });
    });
  }
  CenterInParent();
  panel_->Show();
  panel_->Raise();
  Layout();
}

void IKwLogPanel::Close() {
  if (!panel_) return;
  panel_->Hide();
  if (text_) buffer_.Assign(ToU16String(text_->GetValue()));
  Unhook();
  wxFrame* panel = panel_.get();
  text_ = nullptr;
  close_ = nullptr;
  panel_ = nullptr;
  panel->Destroy();
}

void IKwLogPanel::AppendLine(const char16_t* line) {
  // While the text control exists every line goes there, also while the
  // panel is hidden with its owner: the text is taken back into the buffer
  // when the panel closes, so a line kept beside it would be lost.
  if (!text_) {
    buffer_.AppendLine(line);
    return;
  }
  long end = text_->GetLastPosition();
  text_->SetSelection(end, end);
  // The last line's length from the text view's line index: reading the
  // character before the end would copy the whole text each time.
  std::u16string piece;
  int lines = text_->GetNumberOfLines();
  if (lines > 0 && text_->GetLineLength(lines - 1) > 0) piece = u"\r\n";
  if (line) piece += line;
  piece += u"\r\n";
  text_->AppendText(ToWxString(piece));
  text_->ShowPosition(text_->GetLastPosition());
}

void IKwLogPanel::Clear() {
  buffer_.Take();
  if (text_) text_->Clear();
}

void IKwLogPanel::CenterInParent() {
  if (!panel_ || !parent_) return;
  IKwMetrics metrics = IKwMetrics::Current();
  wxRect r = PanelRect(parent_->GetClientSize(), metrics.cyCaption);
  wxPoint at = parent_->ClientToScreen(r.GetPosition());
  panel_->SetSize(at.x, at.y, r.width, r.height);
  panel_->Refresh();
}

void IKwLogPanel::SetFocus() {
  if (text_) text_->SetFocus();
}

bool IKwLogPanel::IsVisible() const {
  return panel_ && panel_->IsShown() && parent_ && parent_->IsShown();
}

std::u16string IKwLogPanel::GetText() const { return text_ ? ToU16String(text_->GetValue()) : buffer_.text(); }

void IKwLogPanel::Layout() {
  if (!panel_) return;
  IKwMetrics m = IKwMetrics::Current();
  wxSize client = panel_->GetClientSize();
  wxRect r(4 * m.cxBorder, 4 * m.cyBorder, client.x - 8 * m.cxBorder, client.y - 8 * m.cyBorder);
  if (close_) {
    wxSize button = close_->GetSize();
    close_->Move(r.x, r.GetBottom() + 1 - button.y);
    r.height = (r.GetBottom() + 1 - button.y - 4 * m.cyBorder) - r.y;
  }
  if (text_) {
    text_->SetSize(r.x + m.cxBorder, r.y + m.cyBorder, r.width - m.cxBorder, r.height - 2 * m.cyBorder);
    text_->ShowPosition(text_->GetInsertionPoint());
  }
  panel_->Refresh();
}

void IKwLogPanel::Paint() {
  wxPaintDC dc(panel_);
  wxColour face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  dc.SetBackground(wxBrush(face));
  dc.Clear();
  if (!text_) return;
  wxRect e = text_->GetRect();
  int b = IKwMetrics::Current().cxBorder;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(shadow));
  dc.DrawRectangle(e.x - b, e.y, b, e.height);
  FillHorizontalGradient(dc, wxRect(e.x - b, e.y - b, e.width + b, b), shadow, face);
  FillHorizontalGradient(dc, wxRect(e.x - b, e.GetBottom() + 1, e.width + b, b), shadow, face);
}

void IKwLogPanel::OnParentMove(wxMoveEvent& event) {
  CenterInParent();
  event.Skip();
}

void IKwLogPanel::OnParentShow(wxShowEvent& event) {
  if (panel_) {
    if (event.IsShown()) {
      CenterInParent();
      panel_->Show();
      panel_->Raise();
    } else {
      panel_->Hide();
      // A map of the panel still on its way would make wx think it shown
      // again; hide it once more after that.
      wxWeakRef<wxFrame> panel = panel_;
      wxWeakRef<wxWindow> parent = parent_;
      panel_->CallAfter([panel, parent] {
        if (panel && parent && !parent->IsShown()) panel->Hide();
      });
    }
  }
  event.Skip();
}

void IKwLogPanel::OnParentIconize(wxIconizeEvent& event) {
  if (panel_) {
    if (event.IsIconized()) {
      panel_->Hide();
    } else {
      CenterInParent();
      panel_->Show();
    }
  }
  event.Skip();
}

void IKwLogPanel::Unhook() {
  if (!parent_) return;
  parent_->Unbind(wxEVT_MOVE, &IKwLogPanel::OnParentMove, this);
  parent_->Unbind(wxEVT_SHOW, &IKwLogPanel::OnParentShow, this);
  parent_->Unbind(wxEVT_ICONIZE, &IKwLogPanel::OnParentIconize, this);
}

}  // namespace qvn
