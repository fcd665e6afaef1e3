#pragma once
// IKwUserInputDlg: the in-house modal input dialog for engine prompts
// (masked), the login user ID (plain) and key pass phrases (masked): the
// prompt text above an answer edit in a sunken band, OK and Cancel below.
// The answer is kept in an IKwWideString, which wipes itself; the edit is
// cleared before the dialog goes.

#include <wx/gdicmn.h>

#include "foundation/wide_string.h"
#include "ui/size_grip.h"

class wxTextCtrl;
class wxWindow;

namespace qvn {

class IKwInHouseDialog;

class IKwUserInputDlg {
 public:
  IKwUserInputDlg() = default;
  virtual ~IKwUserInputDlg();
  IKwUserInputDlg(const IKwUserInputDlg&) = delete;
  IKwUserInputDlg& operator=(const IKwUserInputDlg&) = delete;

  // 1 when confirmed (answer holds the text, possibly empty), 2 when
  // cancelled or closed. Prompt, caption and the initial answer may be absent.
  int DoModal(const char16_t* prompt, const char16_t* caption, int masked, const char16_t* initialAnswer,
              wxWindow* parent);

  IKwInHouseDialog* window = nullptr;  // the running dialog
  const char16_t* prompt = nullptr;
  const char16_t* caption = nullptr;
  IKwWideString answer;
  int mask = 0;
  IKwHeldWindow sizeGrip;

 private:
  void OnInitDialog();
  void RecalcLayout(bool create);
  void PlaceAnswerBand(const wxSize& client, int rowHeight);
  void PaintAnswerBand();
  wxTextCtrl* answerEdit_ = nullptr;
  wxTextCtrl* promptEdit_ = nullptr;
  wxRect band_;
};

}  // namespace qvn
