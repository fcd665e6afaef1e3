#pragma once
// IKwMsgBox: the in-house modal message box for the texts the session engine
// sends and for the Login Agent's messages. Its text sits in a read-only,
// scrolling edit (so long texts and host-key fingerprints can be read and
// copied); the buttons follow the low four bits of the type, the icon the
// next four.

#include <cstdint>

#include "ui/size_grip.h"

class wxDialog;
class wxTextCtrl;
class wxWindow;

namespace qvn {

class IKwInHouseDialog;

class IKwMsgBox {
 public:
  IKwMsgBox();
  virtual ~IKwMsgBox();
  IKwMsgBox(const IKwMsgBox&) = delete;
  IKwMsgBox& operator=(const IKwMsgBox&) = delete;

  // The id of the pressed button (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No); 2
  // when the box is closed from its frame or by Escape. Text and caption may
  // be absent.
  int DoModal(const char16_t* text, const char16_t* caption, uint32_t type, wxWindow* parent);

  // The buttons of a type, left to right (the first is the default).
  static int ButtonsOf(uint32_t type, int ids[2]);

  IKwInHouseDialog* window = nullptr;  // the running dialog
  const char16_t* text = nullptr;
  const char16_t* caption = nullptr;
  uint32_t type;                       // MB_ button and icon bits
  IKwHeldWindow sizeGrip;
  uint8_t caretAtEnd = 1;

 private:
  void OnInitDialog();
  void RecalcLayout(bool create);
  wxTextCtrl* textEdit_ = nullptr;
};

}  // namespace qvn
