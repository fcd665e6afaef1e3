/*
 * Shows the connection log in a frame of its own that the caller fills, moves and closes. ShowText
 * replaces the whole text and brings the window forward, while Append adds to it without touching
 * the focus. PlaceOver takes its rectangle from LogPanelRect, and Arrange fits the text and the
 * button inside.
 */
#include "app/log_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "ui/wx_text.h"

namespace qvn {

// A client area of 1000 by 600 with a caption height of 20 gives 920 by 480, at offset 40, 60. In
// an area only 100 wide the least width of 200 wins, and the offset becomes -50, so the panel
// sticks out evenly on both sides.
wxRect LogPanelRect(const wxRect& client, int captionHeight) {
  const int width = std::max(client.width - 4 * captionHeight, 10 * captionHeight);
  const int height = std::max(client.height - 6 * captionHeight, 5 * captionHeight);
  return wxRect(client.x + (client.width - width) / 2, client.y + (client.height - height) / 2, width, height);
}

LogWindow::LogWindow(wxWindow* owner, std::function<void()> onClose)
    : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 200),
              wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxFRAME_TOOL_WINDOW),
      onClose_(std::move(onClose)) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  text_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxVSCROLL);
  close_ = new wxButton(this, 1, "Close");
  // Only reports the press; hiding or destroying the window is left to the callback.
  close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (onClose_) onClose_();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Arrange();
    e.Skip();
  });
}

void LogWindow::Arrange() {
  const wxSize client = GetClientSize();
  const int border = 4;
  const wxSize button = close_->GetBestSize();
  close_->SetSize(border, client.y - border - button.y, button.x, button.y);
  // Three borders are taken off the height: above the text, between text and button, and below the
  // button.
  text_->SetSize(border, border, std::max(10, client.x - 2 * border), std::max(10, client.y - 3 * border - button.y));
}

void LogWindow::ShowText(const std::u16string& text) {
  // ChangeValue, unlike SetValue, sends no text-changed event.
  text_->ChangeValue(ToWxString(text.c_str(), int32_t(text.size())));
  text_->SetInsertionPointEnd();
  text_->ShowPosition(text_->GetLastPosition());
  Show();
  Raise();
  text_->SetFocus();
}

void LogWindow::Append(const std::u16string& piece) {
  // At the end whatever the user did with the caret, so lines never join.
  text_->SetInsertionPointEnd();
  text_->AppendText(ToWxString(piece.c_str(), int32_t(piece.size())));
}

void LogWindow::Clear() { text_->Clear(); }

void LogWindow::PlaceOver(const wxRect& ownerClient, int captionHeight) {
  const wxRect r = LogPanelRect(ownerClient, captionHeight);
  SetSize(r);
  // Setting an unchanged size may send no size event, so the controls are arranged here as well.
  Arrange();
}

}  // namespace qvn
