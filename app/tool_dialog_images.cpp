/*
 * Paints small icons with vector calls whose coordinates are fractions of the image size, so one
 * shape serves several sizes. The public functions choose a size and a painter, and Draw runs the
 * painter on a transparent bitmap. The shapes build on one another: a mark or command image places
 * a scaled key, and badges are stroked over it. Nothing is cached, so a repeated request paints
 * again.
 */
#include "app/tool_dialog_images.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace qvn {
namespace {

const wxColour kBlue(32, 84, 160);
const wxColour kGold(210, 160, 30);
const wxColour kGreen(40, 150, 60);
const wxColour kRed(190, 40, 40);
const wxColour kFolder(220, 175, 70);

// Draws on a transparent square of the given size; the drawing gets the
// context and the size.
wxBitmap Draw(int size, const std::function<void(wxGraphicsContext&, double)>& paint) {
  wxImage image(size, size);
  image.InitAlpha();
  // InitAlpha starts out opaque, so the alpha bytes are cleared by hand, one per pixel: 196 of
  // them for size 14.
  std::fill(image.GetAlpha(), image.GetAlpha() + size * size, 0);
  wxBitmap bitmap(image, 32);
  {
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context nothing is painted and the bitmap stays transparent.
    if (gc) {
      gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
      paint(*gc, size);
    }
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap;
}

wxIcon ToIcon(const wxBitmap& bitmap) {
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

// A key lying on its side: the bow on the left, the bit on the right.
void Key(wxGraphicsContext& gc, double s, const wxColour& colour) {
  // The floor of 1 keeps an outline on small keys: a key of size 12.8 gives 0.8, which int cuts to
  // 0.
  gc.SetPen(wxPen(colour.ChangeLightness(60), std::max(1, int(s / 16))));
  gc.SetBrush(wxBrush(colour));
  gc.DrawEllipse(s * 0.06, s * 0.28, s * 0.42, s * 0.42);
  gc.DrawRectangle(s * 0.44, s * 0.43, s * 0.5, s * 0.13);
  gc.DrawRectangle(s * 0.72, s * 0.55, s * 0.09, s * 0.18);
  gc.DrawRectangle(s * 0.85, s * 0.55, s * 0.09, s * 0.13);
  // The hole in the bow is painted white, not cut out, so it does not show what lies behind the
  // key.
  gc.SetBrush(*wxWHITE_BRUSH);
  gc.DrawEllipse(s * 0.17, s * 0.41, s * 0.14, s * 0.14);
}

// The program's mark with a key: a rounded blue square, a gold key on it.
void Mark(wxGraphicsContext& gc, double s) {
  gc.SetPen(wxPen(kBlue.ChangeLightness(60)));
  gc.SetBrush(wxBrush(kBlue));
  gc.DrawRoundedRectangle(s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.18);
  gc.PushState();
  // The 0.1 offset and the 0.8 scale centre the key's square: in a 32 pixel mark it starts at 3.2
  // and is 25.6 wide. PopState then undoes the shift.
  gc.Translate(s * 0.1, s * 0.1);
  Key(gc, s * 0.8, kGold);
  gc.PopState();
}

// A plus or a cross in a corner of the image.
void Badge(wxGraphicsContext& gc, double s, const wxColour& colour, bool cross, double x, double y) {
  // x and y are the top left corner of the badge's square. At size 16 the square is 6.72 wide, so
  // one placed at 8.8 reaches to 15.52.
  const double w = s * 0.42;
  gc.SetPen(wxPen(colour, std::max(2, int(s / 7))));
  wxGraphicsPath path = gc.CreatePath();
  if (cross) {
    path.MoveToPoint(x, y);
    path.AddLineToPoint(x + w, y + w);
    path.MoveToPoint(x + w, y);
    path.AddLineToPoint(x, y + w);
  } else {
    path.MoveToPoint(x + w / 2, y);
    path.AddLineToPoint(x + w / 2, y + w);
    path.MoveToPoint(x, y + w / 2);
    path.AddLineToPoint(x + w, y + w / 2);
  }
  gc.StrokePath(path);
}

void FolderShape(wxGraphicsContext& gc, double s) {
  gc.SetPen(wxPen(kFolder.ChangeLightness(60)));
  gc.SetBrush(wxBrush(kFolder));
  // The tab comes first, so that the body covers its lower half.
  gc.DrawRectangle(s * 0.08, s * 0.2, s * 0.35, s * 0.2);
  gc.DrawRectangle(s * 0.08, s * 0.3, s * 0.84, s * 0.55);
}

}  // namespace

wxIcon ToolDialogIcon() { return ToIcon(Draw(16, Mark)); }

wxIcon AboutIcon() { return ToIcon(Draw(32, Mark)); }

wxBitmap LoginAgentCommandBitmap(int32_t id) {
  switch (id) {
    case 1510:
      return Draw(16, [](wxGraphicsContext& gc, double s) { Key(gc, s, kGold); });
    case 1702:
      return Draw(16, [](wxGraphicsContext& gc, double s) {
        Key(gc, s * 0.8, kGold);
        Badge(gc, s, kGreen, false, s * 0.55, s * 0.55);
      });
    case 1703:
      return Draw(16, [](wxGraphicsContext& gc, double s) {
        Key(gc, s * 0.8, kGold);
        Badge(gc, s, kRed, true, s * 0.55, s * 0.55);
      });
    case 1704:
      return Draw(16, [](wxGraphicsContext& gc, double s) {
        Key(gc, s * 0.8, kGold);
        Badge(gc, s, kRed, true, s * 0.55, s * 0.55);
        // Only the cross shrinks, to about 4.7 wide; its position still comes from the full image
        // size.
        Badge(gc, s * 0.7, kRed, true, s * 0.05, s * 0.62);
      });
    default:
      return wxBitmap();
  }
}

wxBitmap HomeFolderButtonBitmap(int32_t id) {
  switch (id) {
    case 760:  // browse: a folder
      return Draw(14, FolderShape);
    case 761:  // show: a folder with an arrow out of it
      return Draw(14, [](wxGraphicsContext& gc, double s) {
        FolderShape(gc, s);
        gc.SetPen(wxPen(kBlue, 2));
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(s * 0.35, s * 0.7);
        path.AddLineToPoint(s * 0.8, s * 0.15);
        // The arrow head is a single line bent at the tip, where the shaft ends.
        path.MoveToPoint(s * 0.5, s * 0.15);
        path.AddLineToPoint(s * 0.8, s * 0.15);
        path.AddLineToPoint(s * 0.8, s * 0.45);
        gc.StrokePath(path);
      });
    default:
      return wxBitmap();
  }
}

}  // namespace qvn
