#include "app/app_images.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "app/model/main_commands.h"

namespace qvn {

namespace {

const wxColour kBlue(32, 84, 160);
const wxColour kGreen(40, 150, 60);
const wxColour kGrey(130, 130, 130);
const wxColour kRed(190, 40, 40);
const wxColour kGold(210, 160, 30);

// A transparent square to draw on.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size), image_(size, size) {
    image_.InitAlpha();
    std::fill(image_.GetAlpha(), image_.GetAlpha() + size * size, 0);
    bitmap_ = wxBitmap(image_, 32);
    dc_.SelectObject(bitmap_);
    gc_.reset(wxGraphicsContext::Create(dc_));
  }
  ~Canvas() = default;
  wxGraphicsContext& gc() { return *gc_; }
  double s(double f) const { return f * size_; }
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
  std::unique_ptr<wxGraphicsContext> gc_;
};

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
  c.gc().SetPen(wxPen(*wxWHITE, std::max(1, int(c.s(0.1)))));
  c.gc().SetBrush(*wxTRANSPARENT_BRUSH);
  wxGraphicsPath arch = c.gc().CreatePath();
  arch.MoveToPoint(c.s(0.28), c.s(0.78));
  arch.AddLineToPoint(c.s(0.28), c.s(0.5));
  arch.AddArc(c.s(0.5), c.s(0.5), c.s(0.22), M_PI, 0, true);
  arch.AddLineToPoint(c.s(0.72), c.s(0.78));
  c.gc().StrokePath(arch);
}

}  // namespace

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
        double a = i * M_PI / 4;
        g.StrokeLine(c.s(0.5 + 0.28 * cos(a)), c.s(0.5 + 0.28 * sin(a)), c.s(0.5 + 0.42 * cos(a)),
                     c.s(0.5 + 0.42 * sin(a)));
      }
      break;
    case kCmdLoginAgent:  // a key
      g.SetPen(wxPen(kGold.ChangeLightness(60), std::max(1, int(c.s(0.12)))));
      g.SetBrush(*wxTRANSPARENT_BRUSH);
      g.DrawEllipse(c.s(0.1), c.s(0.3), c.s(0.4), c.s(0.4));
      g.StrokeLine(c.s(0.5), c.s(0.5), c.s(0.9), c.s(0.5));
      g.StrokeLine(c.s(0.78), c.s(0.5), c.s(0.78), c.s(0.7));
      break;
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
  for (int size : {16, 32, 48}) bundle.AddIcon(AppIcon(kWindowIcon, size));
  return bundle;
}

wxBitmap PortRowBitmap(int32_t image, int size) {
  Canvas c(size);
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
