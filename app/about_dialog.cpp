/*
 * Shows the about text in a modal dialog that lives only for one RunAboutDialog call. The
 * constructor creates the text, OK button and size grip, binds the ways out, and only then runs
 * RecalcLayout, which needs those children. Each later size event runs RecalcLayout again, so the
 * text takes up whatever the button row leaves free.
 */
#include "app/about_dialog.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/dialog_ends.h"
#include "app/dialog_placement.h"
#include "app/model/text_convert.h"
#include "app/model/main_commands.h"
#include "ui/button_row.h"
#include "ui/resource_images.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

// The header's extern declaration gives this array external linkage; a const at namespace scope
// would otherwise be private to this file.
const char16_t kAboutText[] =
    u"QVN (Quorvane)\n"
    u"Version 1.1.0\n"
    u"\n"
    u"SSH tunnel client: local access points to the services behind a remote access gateway.\n"
    u"Copyright (C) Varnel. All rights reserved.\n"
    u"\n"
    u"This product includes software developed by the OpenSSL Project for use in the OpenSSL Toolkit "
    u"(https://www.openssl.org/).\n"
    u"It uses the zlib compression library by Jean-loup Gailly and Mark Adler, libpng, and the wxWidgets "
    u"user-interface toolkit.\n";

namespace {

constexpr int kOkId = 1;
constexpr int kButtonIds[] = {kOkId};

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, ToWxString(u"About"), wxDefaultPosition, wxSize(460, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetIcons(LoadIconBundle(kWindowIcon));
  text_ = new wxTextCtrl(this, kAboutTextId, ToWxString(kAboutText), wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxBORDER_SUNKEN);
  auto* ok = new wxButton(this, kOkId, ToWxString(StringResource(kOkId).c_str()));
  ok->SetDefault();
  grip_ = CreateSizeGrip(this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kOkId); }, kOkId);
  EndLikeCancelOnEscapeAndClose(*this, [this] { EndModal(2); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    RecalcLayout();
    // Skip lets the dialog's own size handling run as well.
    event.Skip();
  });
  RecalcLayout();
  PlaceDialogOverOwner(this);
  ok->SetFocus();
}

void CAboutDlg::RecalcLayout() {
  if (!text_) return;
  const wxSize client = GetClientSize();
  const int rowHeight = LayoutButtonRow(this, kButtonIds, 1, client.x, client.y, true);
  // Inset by twice the dialog frame left, right and at the top.
  const int dx = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int dy = 2 * GetSystemMetrics(SM_CYDLGFRAME);
  // Both side insets come off the width, but only the top one off the height, as the text ends
  // where the button row starts: with client.y 260, rowHeight 40 and dy 6 it is 214 high and ends
  // at 220.
  text_->SetSize(dx, dy, std::max(0, client.x - 2 * dx), std::max(0, client.y - rowHeight - dy));
  text_->SetMargins(dx, dy);
  PlaceSizeGrip(this, grip_);
}

void RunAboutDialog(wxWindow* owner) {
  CAboutDlg dialog(owner);
  dialog.ShowModal();
}

}  // namespace qvn
