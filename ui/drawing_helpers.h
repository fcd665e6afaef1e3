#pragma once
// Two drawing helpers of the controls: a left-to-right gradient fill and the
// corner colour of a bitmap (the transparent colour of masked image lists).

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>

namespace qvn {

void FillHorizontalGradient(wxDC& dc, const wxRect& rect, const wxColour& left, const wxColour& right);

// The colour t of the way from a to b (0: a, 1: b).
wxColour BlendColours(const wxColour& a, const wxColour& b, double t);

// The colour of pixel (0, 0); black for an empty bitmap.
wxColour GetBitmapCornerColor(const wxBitmap& bitmap);

}  // namespace qvn
