#pragma once
// The system metrics that the layout rules of the dialogs and controls are
// written in (border, caption, menu and scroll-bar sizes, the screens).
// wxGTK answers -1 for several of them; each has a fixed fallback here, the
// size it has on the desktop the layouts were designed for. Layout code takes
// an IKwMetrics value so that tests can pin the numbers.

#include <cstddef>

#include <wx/gdicmn.h>

namespace qvn {

// The Windows numbers of the metrics, so that code reads as the rules do.
enum SystemMetric : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CYMENU = 15,
  SM_CXFULLSCREEN = 16,
  SM_CYFULLSCREEN = 17,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
  SM_XVIRTUALSCREEN = 76,
  SM_YVIRTUALSCREEN = 77,
  SM_CXVIRTUALSCREEN = 78,
  SM_CYVIRTUALSCREEN = 79,
};

// One metric the toolkit may answer, with the value used when it cannot.
struct MetricRow {
  SystemMetric index;
  int toolkitMetric;  // a wxSystemMetric, or -1 when wx has no counterpart
  int fallback;
};
extern const MetricRow kMetricRows[];
extern const size_t kMetricRowCount;

// What the toolkit answered, or the fallback when it gave no usable size
// (GTK gives -1 for what it does not know).
int ResolveMetric(int answered, int fallback);

struct IKwMetrics {
  int cxScreen = 1280;
  int cyScreen = 1024;
  int cxVScroll = 17;
  int cyHScroll = 17;
  int cyCaption = 22;
  int cxBorder = 1;
  int cyBorder = 1;
  int cxDlgFrame = 3;
  int cyDlgFrame = 3;
  int cxIcon = 32;
  int cyIcon = 32;
  int cyMenu = 20;
  int cxFullScreen = 1280;
  int cyFullScreen = 980;
  int cxEdge = 2;
  int cyEdge = 2;
  int cxSmIcon = 16;
  int cySmIcon = 16;
  wxRect virtualScreen{0, 0, 1280, 1024};

  // The value of one SM_ index; 0 for an index not kept here.
  int Get(int index) const;

  // The fallback table alone (what a test pins).
  static IKwMetrics Fallback();
  // What this display answers, with the fallbacks filled in.
  static IKwMetrics Current();
};

// IKwMetrics::Current().Get(index).
int GetSystemMetrics(int index);

}  // namespace qvn
