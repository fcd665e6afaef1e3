/*
 * Draws the small images for the order buttons and the editor commands, in code and at one fixed
 * size. Each image is a painter function that Paint runs on a fresh transparent bitmap. The
 * command images combine a base shape (sheet, folder or plug) with a Badge over its lower right
 * corner, so related commands look alike. AddEditorCommandTool joins such an image with the
 * command's text from the string resources.
 */
#include "app/editor_images.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "foundation/wide_string.h"
#include "ui/static_toolbar.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

// The painters use plain pixel coordinates made for this size; another value would change the
// bitmap but not scale the drawings.
constexpr int kSize = 16;
const wxColour kArrow(40, 110, 190);
const wxColour kGrey(160, 160, 160);
const wxColour kGreen(40, 150, 60);
const wxColour kRed(190, 40, 40);
const wxColour kPaper(250, 250, 245);
const wxColour kFolder(220, 175, 70);

using Painter = std::function<void(wxGraphicsContext&)>;

// A transparent 16 by 16 image with the painting on it.
wxBitmap Paint(const Painter& paint) {
  wxImage image(kSize, kSize);
  image.InitAlpha();
  // InitAlpha alone does not make the image clear; alpha 0 leaves everything transparent that the
  // painter does not cover.
  std::fill(image.GetAlpha(), image.GetAlpha() + kSize * kSize, 0);
  wxBitmap bitmap(image, 32);
  wxMemoryDC dc(bitmap);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  // Without a graphics context the result is still a valid bitmap, just an empty one.
  if (gc) {
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    paint(*gc);
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void Triangle(wxGraphicsContext& gc, const wxColour& colour, bool up) {
  gc.SetPen(wxPen(colour.ChangeLightness(70)));
  gc.SetBrush(wxBrush(colour));
  wxGraphicsPath path = gc.CreatePath();
  // As y grows downwards, an upward triangle has its tip at 3 and its base at 12, a downward one
  // its tip at 13 and its base at 4.
  double tip = up ? 3 : 13, base = up ? 12 : 4;
  path.MoveToPoint(8, tip);
  path.AddLineToPoint(14, base);
  path.AddLineToPoint(2, base);
  path.CloseSubpath();
  gc.DrawPath(path);
}

// A circular arrow: three quarters of a ring with a head at its end.
void ResetArrow(wxGraphicsContext& gc) {
  gc.SetPen(wxPen(kGreen, 2));
  gc.SetBrush(*wxTRANSPARENT_BRUSH);
  wxGraphicsPath ring = gc.CreatePath();
  // Clockwise from 18 to 288 degrees, which makes the 270 degrees of the ring. It ends near (9.5,
  // 3.2), inside the head drawn below, so the two join without a gap.
  ring.AddArc(8, 8, 5, M_PI * 0.1, M_PI * 1.6, true);
  gc.StrokePath(ring);
  gc.SetPen(wxPen(kGreen));
  gc.SetBrush(wxBrush(kGreen));
  wxGraphicsPath head = gc.CreatePath();
  head.MoveToPoint(8.5, 0.5);
  head.AddLineToPoint(12.5, 3.5);
  head.AddLineToPoint(8, 6.5);
  head.CloseSubpath();
  gc.DrawPath(head);
}

// A sheet of paper with a folded corner (a profile).
void Sheet(wxGraphicsContext& gc) {
  gc.SetPen(wxPen(wxColour(90, 90, 90)));
  gc.SetBrush(wxBrush(kPaper));
  wxGraphicsPath path = gc.CreatePath();
  // The half values put a one pixel line in the middle of a pixel row or column, which keeps
  // straight edges crisp.
  path.MoveToPoint(3, 1.5);
  path.AddLineToPoint(10, 1.5);
  path.AddLineToPoint(13, 4.5);
  path.AddLineToPoint(13, 14.5);
  path.AddLineToPoint(3, 14.5);
  path.CloseSubpath();
  gc.DrawPath(path);
  gc.SetPen(wxPen(wxColour(150, 150, 150)));
  for (double y : {6.5, 8.5, 10.5}) gc.StrokeLine(5, y, 11, y);
}

void FolderShape(wxGraphicsContext& gc) {
  gc.SetPen(wxPen(kFolder.ChangeLightness(60)));
  gc.SetBrush(wxBrush(kFolder));
  gc.DrawRectangle(1.5, 4.5, 13, 9);
  // The tab stands on the body: it starts at 2.5, is 2 high, and so ends at 4.5, where the body
  // begins.
  gc.DrawRectangle(1.5, 2.5, 5, 2);
}

// A small mark in the bottom-right corner of an image.
enum class Mark { kPlus, kCross, kPencil, kRename, kCopy, kPlay };

// Has to be called after the base shape, since it paints over it. Each mark sets the pen it needs,
// and the filled ones set the brush too, so nothing depends on what the base shape left behind.
void Badge(wxGraphicsContext& gc, Mark mark) {
  switch (mark) {
    case Mark::kPlus:
      gc.SetPen(wxPen(kGreen, 2));
      gc.StrokeLine(12, 8, 12, 15);
      gc.StrokeLine(8.5, 11.5, 15.5, 11.5);
      break;
    case Mark::kCross:
      gc.SetPen(wxPen(kRed, 2));
      gc.StrokeLine(9, 8, 15, 14);
      gc.StrokeLine(15, 8, 9, 14);
      break;
    case Mark::kPencil:
      gc.SetPen(wxPen(wxColour(120, 80, 20), 2));
      gc.StrokeLine(8, 15, 15, 8);
      break;
    case Mark::kRename:
      gc.SetPen(wxPen(kArrow, 1));
      gc.StrokeLine(9, 10, 15, 10);
      gc.StrokeLine(12, 9, 12, 15);
      gc.StrokeLine(10, 15, 14, 15);
      break;
    case Mark::kCopy:
      gc.SetPen(wxPen(wxColour(90, 90, 90)));
      gc.SetBrush(wxBrush(kPaper));
      // Filled with the paper colour, it hides the corner beneath and looks like a second sheet
      // lying on the first.
      gc.DrawRectangle(8.5, 7.5, 6, 7);
      break;
    case Mark::kPlay:
      gc.SetPen(wxPen(kGreen.ChangeLightness(70)));
      gc.SetBrush(wxBrush(kGreen));
      {
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(8, 7);
        path.AddLineToPoint(15, 11);
        path.AddLineToPoint(8, 15);
        path.CloseSubpath();
        gc.DrawPath(path);
      }
      break;
  }
}

// A plug: the port list's mark for a mapping.
void Plug(wxGraphicsContext& gc) {
  gc.SetPen(wxPen(wxColour(60, 60, 60)));
  gc.SetBrush(wxBrush(wxColour(120, 140, 170)));
  gc.DrawRoundedRectangle(1.5, 4.5, 8, 7, 1.5);
  gc.SetPen(wxPen(wxColour(60, 60, 60), 1.5));
  // Both prongs start at 9.5, the right edge of the body (1.5 + 8).
  gc.StrokeLine(9.5, 6, 12, 6);
  gc.StrokeLine(9.5, 10, 12, 10);
}

}  // namespace

// The ids come in pairs: 1810 and 1811 are the upward triangle in blue and in grey, 1812 and 1813
// the downward one likewise. 1814 is the circular arrow, and any other id gives an empty bitmap.
wxBitmap OrderButtonBitmap(int32_t id) {
  switch (id) {
    case 1810:
      return Paint([](wxGraphicsContext& gc) { Triangle(gc, kArrow, true); });
    case 1811:
      return Paint([](wxGraphicsContext& gc) { Triangle(gc, kGrey, true); });
    case 1812:
      return Paint([](wxGraphicsContext& gc) { Triangle(gc, kArrow, false); });
    case 1813:
      return Paint([](wxGraphicsContext& gc) { Triangle(gc, kGrey, false); });
    case 1814:
      return Paint(ResetArrow);
    default:
      return wxBitmap();
  }
}

wxBitmap EditorCommandBitmap(int32_t id) {
  // The mark is captured by value, so the painter does not depend on this helper's parameter
  // staying alive.
  auto sheetWith = [](Mark mark) {
    return Paint([mark](wxGraphicsContext& gc) {
      Sheet(gc);
      Badge(gc, mark);
    });
  };
  switch (id) {
    case 1501:
      return sheetWith(Mark::kPlay);
    case 770:
      return sheetWith(Mark::kPlus);
    case 771:
      return sheetWith(Mark::kPencil);
    case 772:
      return sheetWith(Mark::kRename);
    case 773:
      return sheetWith(Mark::kCopy);
    case 774:
      return sheetWith(Mark::kCross);
    case 775:
      return Paint([](wxGraphicsContext& gc) {
        FolderShape(gc);
        Badge(gc, Mark::kPlus);
      });
    case 776:
      // The same arrow as order button 1814.
      return Paint(ResetArrow);
    case 780:
      return Paint([](wxGraphicsContext& gc) {
        Plug(gc);
        Badge(gc, Mark::kPlus);
      });
    case 781:
      return Paint([](wxGraphicsContext& gc) {
        Plug(gc);
        Badge(gc, Mark::kPencil);
      });
    case 782:
      return Paint([](wxGraphicsContext& gc) {
        Plug(gc);
        Badge(gc, Mark::kCross);
      });
    case 783:
      return Paint([](wxGraphicsContext& gc) {
        Plug(gc);
        gc.SetPen(wxPen(kRed, 2));
        // A cross over the whole image, which tells 783 from 782, where the cross is only a badge
        // in the corner.
        gc.StrokeLine(1, 1, 15, 15);
        gc.StrokeLine(15, 1, 1, 15);
      });
    default:
      return wxBitmap();
  }
}

// The id does three jobs: it is the tool's id, the number of the string to load and the key of the
// image. A new command therefore needs a string under its own number and a case in
// EditorCommandBitmap; without the case, its tool gets an empty bitmap.
void AddEditorCommandTool(IKwStaticToolBar* bar, int32_t id) {
  IKwWideString text;
  wxString label = ToWxString(text.LoadString(uint32_t(id)));
  bar->AddTool(id, label, EditorCommandBitmap(id), label);
}

}  // namespace qvn
