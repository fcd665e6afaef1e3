/*
 * Lays out one row of controls and turns the profile box's native events into callbacks, which are
 * called only when set. The command buttons need no handler here, because their events climb to
 * the parent windows with the command id. Two flags link the box's events: picked_ tells a list
 * closed by a choice from one merely closed, and showing_ keeps ShowRecent's own changes from
 * being reported as typing.
 */
#include "app/tool_strip.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "app/app_images.h"
#include "app/model/main_commands.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int32_t kToolsButtonId = 1599;

}  // namespace

ToolStrip::ToolStrip(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  addressBook_ = AddButton(kCmdAddressBook, kAddressBookText, kCmdAddressBook);
  row->Add(addressBook_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  box_ = new wxComboBox(this, kRecentProfileBoxId, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                        wxCB_DROPDOWN);
  row->Add(box_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  start_ = AddButton(kCmdStart, kStartText, kCmdStart);
  row->Add(start_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  stop_ = AddButton(kCmdStop, kStopText, kCmdStop);
  stop_->Disable();
  row->Add(stop_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  row->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
           wxEXPAND | wxTOP | wxBOTTOM, 4);
  tools_ = new wxButton(this, kToolsButtonId, ToWxString(kToolsText), wxDefaultPosition, wxDefaultSize,
                        wxBU_EXACTFIT);
  row->Add(tools_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  SetSizer(row);

  // The event is not skipped, so this click ends here and does not climb on as a command.
  tools_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (onTools) onTools(tools_);
  });
  box_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    // Read by the close-up handler, so it helps only when the pick arrives before the close-up.
    picked_ = true;
    if (onPicked) onPicked(e.GetSelection());
  });
  box_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!showing_ && onTyped) onTyped(ToU16String(box_->GetValue()));
  });
  box_->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
    picked_ = false;
    e.Skip();
  });
  box_->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
    if (!picked_ && onListClosed) onListClosed();
    e.Skip();
  });
  box_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    // Does not look at picked_, so this also runs after a pick or when the list was never opened;
    // the callback must bear repeated calls.
    if (onListClosed) onListClosed();
    e.Skip();
  });
}

wxButton* ToolStrip::AddButton(int32_t id, const char16_t* text, int32_t image) {
  auto* b = new wxButton(this, id, ToWxString(text), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  b->SetBitmap(AppBitmap(image, 16));
  return b;
}

wxButton* ToolStrip::button(int32_t command) const {
  switch (command) {
    case kCmdAddressBook: return addressBook_;
    case kCmdStart: return start_;
    case kCmdStop: return stop_;
    default: return nullptr;
  }
}

void ToolStrip::SetStates(const CommandStates& s) {
  box_->Enable(s.profileBox);
  start_->Enable(s.start);
  stop_->Enable(s.stop);
  addressBook_->Enable(s.addressBook);
}

void ToolStrip::ShowRecent(const RecentProfiles& list) {
  showing_ = true;
  wxArrayString items;
  for (const std::u16string& e : list.entries) items.Add(ToWxString(e.c_str()));
  if (box_->GetStrings() != items) box_->Set(items);
  // An edited text selects nothing: with row 1 holding "b", the text "bx" fails the comparison.
  if (list.selected >= 0 && size_t(list.selected) < list.entries.size() &&
      list.editText == list.entries[size_t(list.selected)])
    box_->SetSelection(list.selected);
  // Follows Set and SetSelection, which can change the edit field themselves. ChangeValue sends no
  // text event.
  box_->ChangeValue(ToWxString(list.editText.c_str()));
  box_->SetToolTip(ToWxString(list.tooltip.c_str()));
  showing_ = false;
}

void ToolStrip::DropProfileList() {
  box_->SetFocus();
  box_->Popup();
}

}  // namespace qvn
