/*
 * Draws icons and command images as vector shapes at whatever square size is asked for. A Canvas
 * holds the transparent bitmap and its drawing context; the helpers paint on it in fractions of
 * its size, and Finish hands the bitmap over. AppBitmap picks the shapes by id, and AppIcon and
 * WindowIcons build on it, so a change to one shape shows at each size. Shapes drawn later cover
 * earlier ones, which is why marks such as Badge come last.
 */
#include "app/app_images.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "app/login_agent_dialog.h"
#include "app/model/main_commands.h"
#include "app/model/options_exchange.h"

namespace qvn {

namespace {

const wxColour kBlue(32, 84, 160);
const wxColour kGreen(40, 150, 60);
const wxColour kGrey(130, 130, 130);
const wxColour kRed(190, 40, 40);
const wxColour kGold(210, 160, 30);
const wxColour kFolder(220, 175, 70);

// A transparent square to draw on.
class Canvas {
 public:
  // The steps depend on each other: the alpha has to be in the image before the bitmap is made
  // from it, and the bitmap has to be selected before a graphics context can draw on it.
  explicit Canvas(int size) : size_(size), image_(size, size) {
    image_.InitAlpha();
    // Alpha 0 everywhere, so what no shape covers stays transparent.
    std::fill(image_.GetAlpha(), image_.GetAlpha() + size * size, 0);
    bitmap_ = wxBitmap(image_, 32);
    dc_.SelectObject(bitmap_);
    gc_.reset(wxGraphicsContext::Create(dc_));
  }
  ~Canvas() = default;
  wxGraphicsContext& gc() { return *gc_; }
  // Turns a fraction of the side into pixels: s(0.5) is 8 in a 16 pixel image and 24 in one of 48.
  double s(double f) const { return f * size_; }
  // Ends the drawing. The graphics context goes first, so that pending output reaches the bitmap,
  // and then the bitmap is released from the DC, as it must be before it is used elsewhere. gc()
  // must not be called after this.
  wxBitmap Finish() {
    gc_.reset();
    dc_.SelectObject(wxNullBitmap);
    return bitmap_;
  }

 private:
  int size_;
  wxImage image_;
  wxBitmap bitmap_;
  wxMemoryDC dc_;
  // Declared last and so destroyed first, before the DC it draws through; this matters when a
  // Canvas is dropped without Finish.
  std::unique_ptr<wxGraphicsContext> gc_;
};

// The inset is left free on all sides: 0.2 in a 16 pixel image puts the disc at 3.2 with a
// diameter of 9.6. The outline is a darker shade of the fill.
void Disc(Canvas& c, const wxColour& fill, double inset = 0.1) {
  c.gc().SetPen(wxPen(fill.ChangeLightness(70)));
  c.gc().SetBrush(wxBrush(fill));
  c.gc().DrawEllipse(c.s(inset), c.s(inset), c.s(1 - 2 * inset), c.s(1 - 2 * inset));
}

// The program's mark: a rounded square with an arch (the tunnel) in it.
void Mark(Canvas& c, const wxColour& fill) {
  c.gc().SetPen(wxPen(fill.ChangeLightness(60)));
  c.gc().SetBrush(wxBrush(fill));
  c.gc().DrawRoundedRectangle(c.s(0.06), c.s(0.06), c.s(0.88), c.s(0.88), c.s(0.18));
  // The width grows with the image but is at least 1: int(1.6) gives 1 at 16 pixels, int(4.8)
  // gives 4 at 48.
  c.gc().SetPen(wxPen(*wxWHITE, std::max(1, int(c.s(0.1)))));
  c.gc().SetBrush(*wxTRANSPARENT_BRUSH);
  wxGraphicsPath arch = c.gc().CreatePath();
  arch.MoveToPoint(c.s(0.28), c.s(0.78));
  arch.AddLineToPoint(c.s(0.28), c.s(0.5));
  // From angle pi, the top of the left leg, clockwise to 0, the top of the right leg. As y runs
  // downwards, that goes over the top, through (0.5, 0.28).
  arch.AddArc(c.s(0.5), c.s(0.5), c.s(0.22), M_PI, 0, true);
  arch.AddLineToPoint(c.s(0.72), c.s(0.78));
  c.gc().StrokePath(arch);
}

// A key lying on its side (bow left, bit right), in the square of the
// given fraction of the image at its top left.
void Key(Canvas& c, double part = 1.0) {
  // Shrinks towards the top left corner: with part 0.75 in a 16 pixel image, 0.9 lands at 10.8
  // instead of 14.4.
  auto k = [&](double f) { return c.s(f * part); };
  c.gc().SetPen(wxPen(kGold.ChangeLightness(60), std::max(1, int(k(0.12)))));
  c.gc().SetBrush(*wxTRANSPARENT_BRUSH);
  c.gc().DrawEllipse(k(0.1), k(0.3), k(0.4), k(0.4));
  c.gc().StrokeLine(k(0.5), k(0.5), k(0.9), k(0.5));
  c.gc().StrokeLine(k(0.78), k(0.5), k(0.78), k(0.7));
}

// A plus, or a cross, in the bottom right quarter.
void Badge(Canvas& c, const wxColour& colour, bool cross, double x = 0.55, double y = 0.55) {
  // Starting from 0.55 the mark ends at 0.95, just inside the image.
  const double w = 0.4;
  c.gc().SetPen(wxPen(colour, std::max(2, int(c.s(0.14)))));
  if (cross) {
    c.gc().StrokeLine(c.s(x), c.s(y), c.s(x + w), c.s(y + w));
    c.gc().StrokeLine(c.s(x + w), c.s(y), c.s(x), c.s(y + w));
  } else {
    c.gc().StrokeLine(c.s(x + w / 2), c.s(y), c.s(x + w / 2), c.s(y + w));
    c.gc().StrokeLine(c.s(x), c.s(y + w / 2), c.s(x + w), c.s(y + w / 2));
  }
}

void Folder(Canvas& c) {
  c.gc().SetPen(wxPen(kFolder.ChangeLightness(60)));
  c.gc().SetBrush(wxBrush(kFolder));
  // The tab reaches down to 0.4, and the body, drawn second from 0.3, covers its lower half so
  // that the two join.
  c.gc().DrawRectangle(c.s(0.08), c.s(0.2), c.s(0.35), c.s(0.2));
  c.gc().DrawRectangle(c.s(0.08), c.s(0.3), c.s(0.84), c.s(0.55));
}

}  // namespace

// An id not listed leaves through the default case with an empty bitmap, so callers can tell it
// from a drawn one with IsOk().
wxBitmap AppBitmap(int32_t id, int size) {
  Canvas c(size);
  wxGraphicsContext& g = c.gc();
  switch (id) {
    case kWindowIcon:
    case kTrayIconIdle:
      Mark(c, id == kWindowIcon ? kBlue : kGrey);
      break;
    case kTrayIconConnected:
      Mark(c, kGreen);
      break;
    case kGroupIconConnected:
      Disc(c, kGreen, 0.2);
      break;
    case kGroupIconIdle:
      Disc(c, kGrey, 0.2);
      break;
    case kCmdAddressBook: {  // a book
      g.SetPen(wxPen(kBlue.ChangeLightness(60)));
      g.SetBrush(wxBrush(kBlue));
      g.DrawRectangle(c.s(0.2), c.s(0.1), c.s(0.6), c.s(0.8));
      g.SetPen(wxPen(*wxWHITE));
      for (double y : {0.3, 0.45, 0.6}) g.StrokeLine(c.s(0.32), c.s(y), c.s(0.68), c.s(y));
      break;
    }
    case kCmdStart: {  // a triangle
      g.SetPen(wxPen(kGreen.ChangeLightness(60)));
      g.SetBrush(wxBrush(kGreen));
      wxGraphicsPath p = g.CreatePath();
      p.MoveToPoint(c.s(0.25), c.s(0.15));
      p.AddLineToPoint(c.s(0.85), c.s(0.5));
      p.AddLineToPoint(c.s(0.25), c.s(0.85));
      p.CloseSubpath();
      g.FillPath(p);
      g.StrokePath(p);
      break;
    }
    case kCmdStop:  // a square
      g.SetPen(wxPen(kRed.ChangeLightness(60)));
      g.SetBrush(wxBrush(kRed));
      g.DrawRectangle(c.s(0.2), c.s(0.2), c.s(0.6), c.s(0.6));
      break;
    case kCmdOptions:  // a wheel
      g.SetPen(wxPen(kGrey.ChangeLightness(50), std::max(1, int(c.s(0.14)))));
      g.SetBrush(*wxTRANSPARENT_BRUSH);
      g.DrawEllipse(c.s(0.25), c.s(0.25), c.s(0.5), c.s(0.5));
      for (int i = 0; i < 8; ++i) {
        // Eight spokes, 45 degrees apart, from just outside the ring of radius 0.25. For i = 2 the
        // angle is pi / 2, and the spoke runs straight down from (0.5, 0.78) to (0.5, 0.92).
        double a = i * M_PI / 4;
        g.StrokeLine(c.s(0.5 + 0.28 * cos(a)), c.s(0.5 + 0.28 * sin(a)), c.s(0.5 + 0.42 * cos(a)),
                     c.s(0.5 + 0.42 * sin(a)));
      }
      break;
    case kCmdLoginAgent:  // a key
      Key(c);
      break;
    case kAddAgentKeysId:  // a key and a plus
      Key(c, 0.75);
      Badge(c, kGreen, false);
      break;
    case kRemoveSelectedEntriesId:  // a key and a cross
      Key(c, 0.75);
      Badge(c, kRed, true);
      break;
    case kRemoveAllEntriesId:  // a key and two crosses
      Key(c, 0.75);
      Badge(c, kRed, true);
      // The second cross spans 0.05 to 0.45 across, clear of the first, which starts at 0.55.
      Badge(c, kRed, true, 0.05, 0.55);
      break;
    case kBrowseHomeFolderButton:  // a folder
      Folder(c);
      break;
    case kShowHomeFolderButton: {  // a folder with an arrow out of it
      Folder(c);
      g.SetPen(wxPen(kBlue, std::max(1, int(c.s(0.14)))));
      // The shaft ends at (0.8, 0.15), where both strokes of the arrow head meet it.
      g.StrokeLine(c.s(0.35), c.s(0.7), c.s(0.8), c.s(0.15));
      g.StrokeLine(c.s(0.5), c.s(0.15), c.s(0.8), c.s(0.15));
      g.StrokeLine(c.s(0.8), c.s(0.15), c.s(0.8), c.s(0.45));
      break;
    }
    default:
      return wxBitmap();
  }
  return c.Finish();
}

wxIcon AppIcon(int32_t id, int size) {
  wxIcon icon;
  icon.CopyFromBitmap(AppBitmap(id, size));
  return icon;
}

wxIconBundle WindowIcons() {
  wxIconBundle bundle;
  // Each size is drawn afresh instead of scaled, so the lines stay sharp.
  for (int size : {16, 32, 48}) bundle.AddIcon(AppIcon(kWindowIcon, size));
  return bundle;
}

wxBitmap PortRowBitmap(int32_t image, int size) {
  Canvas c(size);
  // Any value other than kPortImageFailed gets the green disc.
  if (image == kPortImageFailed) {
    c.gc().SetPen(wxPen(kRed, std::max(1, int(c.s(0.16)))));
    c.gc().StrokeLine(c.s(0.25), c.s(0.25), c.s(0.75), c.s(0.75));
    c.gc().StrokeLine(c.s(0.75), c.s(0.25), c.s(0.25), c.s(0.75));
  } else {
    Disc(c, kGreen, 0.25);
  }
  return c.Finish();
}

}  // namespace qvn
