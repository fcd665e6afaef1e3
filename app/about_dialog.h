#pragma once
// CAboutDlg: the product title, the version and the acknowledgements in a
// read-only text, with an OK button.

#include <wx/dialog.h>

#include "ui/size_grip.h"

class wxTextCtrl;

namespace qvn {

inline constexpr int kAboutTextId = 205;

// The text the box shows: "QVN (Quorvane)" on the first line, the version
// on the second, then the maker and the acknowledgements.
extern const char16_t kAboutText[];

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* owner);
  wxTextCtrl* text() const { return text_; }

 private:
  void RecalcLayout();
  wxTextCtrl* text_ = nullptr;
  IKwHeldWindow grip_;
};

// The main window's entry.
void RunAboutDialog(wxWindow* owner);

}  // namespace qvn
