/*
 * Fills gradients, blends two colours and reads a bitmap's corner colour.
 */
#include "ui/drawing_helpers.h"

#include <wx/image.h>

namespace qvn {

void FillHorizontalGradient(wxDC& dc, const wxRect& rect, const wxColour& left, const wxColour& right) {
  if (rect.IsEmpty()) return;
  dc.GradientFillLinear(rect, left, right, wxEAST);
}

wxColour BlendColours(const wxColour& a, const wxColour& b, double t) {
  // Fractions are cut off, so 0 and 255 at t 0.5 give 127; t must stay within 0 to 1 for the
  // channels to fit a byte.
  return wxColour(static_cast<unsigned char>(a.Red() * (1 - t) + b.Red() * t),
                  static_cast<unsigned char>(a.Green() * (1 - t) + b.Green() * t),
                  static_cast<unsigned char>(a.Blue() * (1 - t) + b.Blue() * t));
}

wxColour GetBitmapCornerColor(const wxBitmap& bitmap) {
  if (!bitmap.IsOk() || bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) return *wxBLACK;
  // wxBitmap has no portable pixel access of its own, hence the conversion.
  wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

}  // namespace qvn
