#include "ui/drawing_helpers.h"

#include <wx/image.h>

namespace qvn {

void FillHorizontalGradient(wxDC& dc, const wxRect& rect, const wxColour& left, const wxColour& right) {
  if (rect.IsEmpty()) return;
  dc.GradientFillLinear(rect, left, right, wxEAST);
}

wxColour GetBitmapCornerColor(const wxBitmap& bitmap) {
  if (!bitmap.IsOk() || bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) return *wxBLACK;
  wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

}  // namespace qvn
