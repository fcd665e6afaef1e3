/*
 * Collects the sizes used by layout code into one IKwMetrics value, from the toolkit where it
 * answers and from a table where it does not. A table row names the metric, the toolkit's
 * counterpart and the fallback, and Field maps the row to its member. The full-screen and
 * virtual-screen values are not in the table: they are derived after the rows have been filled in,
 * since they depend on them.
 */
#include "ui/system_metrics.h"

#include <wx/display.h>
#include <wx/settings.h>

namespace qvn {

// Each index listed here needs a case in Field, whose result is dereferenced without a null check.
const MetricRow kMetricRows[] = {
    {SM_CXSCREEN, wxSYS_SCREEN_X, 1280},
    {SM_CYSCREEN, wxSYS_SCREEN_Y, 1024},
    {SM_CXVSCROLL, wxSYS_VSCROLL_X, 17},
    {SM_CYHSCROLL, wxSYS_HSCROLL_Y, 17},
    {SM_CYCAPTION, wxSYS_CAPTION_Y, 22},
    {SM_CXBORDER, wxSYS_BORDER_X, 1},
    {SM_CYBORDER, wxSYS_BORDER_Y, 1},
    // A dialog's fixed frame; wx's FRAMESIZE is the sizing frame, another size.
    {SM_CXDLGFRAME, -1, 3},
    {SM_CYDLGFRAME, -1, 3},
    {SM_CXICON, wxSYS_ICON_X, 32},
    {SM_CYICON, wxSYS_ICON_Y, 32},
    {SM_CYMENU, wxSYS_MENU_Y, 20},
    {SM_CXEDGE, wxSYS_EDGE_X, 2},
    {SM_CYEDGE, wxSYS_EDGE_Y, 2},
    {SM_CXSMICON, wxSYS_SMALLICON_X, 16},
    {SM_CYSMICON, wxSYS_SMALLICON_Y, 16},
};
// Counted here because the header declares the array without its length, so sizeof cannot be used
// on it elsewhere.
const size_t kMetricRowCount = sizeof(kMetricRows) / sizeof(kMetricRows[0]);

// Zero counts as no answer too: with a fallback of 17, both -1 and 0 give 17, while 19 stays 19.
int ResolveMetric(int answered, int fallback) { return answered > 0 ? answered : fallback; }

// The 0 for an unknown index cannot be told from a real 0, such as the left edge of the virtual
// screen, which may also be negative.
int IKwMetrics::Get(int index) const {
  switch (index) {
    case SM_CXSCREEN: return cxScreen;
    case SM_CYSCREEN: return cyScreen;
    case SM_CXVSCROLL: return cxVScroll;
    case SM_CYHSCROLL: return cyHScroll;
    case SM_CYCAPTION: return cyCaption;
    case SM_CXBORDER: return cxBorder;
    case SM_CYBORDER: return cyBorder;
    case SM_CXDLGFRAME: return cxDlgFrame;
    case SM_CYDLGFRAME: return cyDlgFrame;
    case SM_CXICON: return cxIcon;
    case SM_CYICON: return cyIcon;
    case SM_CYMENU: return cyMenu;
    case SM_CXFULLSCREEN: return cxFullScreen;
    case SM_CYFULLSCREEN: return cyFullScreen;
    case SM_CXEDGE: return cxEdge;
    case SM_CYEDGE: return cyEdge;
    case SM_CXSMICON: return cxSmIcon;
    case SM_CYSMICON: return cySmIcon;
    case SM_XVIRTUALSCREEN: return virtualScreen.x;
    case SM_YVIRTUALSCREEN: return virtualScreen.y;
    case SM_CXVIRTUALSCREEN: return virtualScreen.width;
    case SM_CYVIRTUALSCREEN: return virtualScreen.height;
    default: return 0;
  }
}

namespace {

int* Field(IKwMetrics& m, SystemMetric index) {
  switch (index) {
    case SM_CXSCREEN: return &m.cxScreen;
    case SM_CYSCREEN: return &m.cyScreen;
    case SM_CXVSCROLL: return &m.cxVScroll;
    case SM_CYHSCROLL: return &m.cyHScroll;
    case SM_CYCAPTION: return &m.cyCaption;
    case SM_CXBORDER: return &m.cxBorder;
    case SM_CYBORDER: return &m.cyBorder;
    case SM_CXDLGFRAME: return &m.cxDlgFrame;
    case SM_CYDLGFRAME: return &m.cyDlgFrame;
    case SM_CXICON: return &m.cxIcon;
    case SM_CYICON: return &m.cyIcon;
    case SM_CYMENU: return &m.cyMenu;
    case SM_CXEDGE: return &m.cxEdge;
    case SM_CYEDGE: return &m.cyEdge;
    case SM_CXSMICON: return &m.cxSmIcon;
    case SM_CYSMICON: return &m.cySmIcon;
    default: return nullptr;
  }
}

}  // namespace

IKwMetrics IKwMetrics::Fallback() {
  IKwMetrics m;
  for (size_t i = 0; i < kMetricRowCount; ++i) *Field(m, kMetricRows[i].index) = kMetricRows[i].fallback;
  // With the table's numbers the full-screen area is 1280 wide and 1024 - 22 = 1002 high.
  m.cxFullScreen = m.cxScreen;
  m.cyFullScreen = m.cyScreen - m.cyCaption;
  m.virtualScreen = wxRect(0, 0, m.cxScreen, m.cyScreen);
  return m;
}

IKwMetrics IKwMetrics::Current() {
  IKwMetrics m;
  for (size_t i = 0; i < kMetricRowCount; ++i) {
    const MetricRow& row = kMetricRows[i];
    // Rows without a counterpart skip the toolkit and take the same fallback path as a failed
    // query.
    int answered = row.toolkitMetric < 0
                       ? -1
                       : wxSystemSettings::GetMetric(static_cast<wxSystemMetric>(row.toolkitMetric));
    *Field(m, row.index) = ResolveMetric(answered, row.fallback);
  }
  // The work area of the primary display stands for a maximised window's
  // client area; the virtual screen is the union of every display.
  wxRect work(0, 0, m.cxScreen, m.cyScreen);
  wxRect all;
  unsigned count = wxDisplay::GetCount();
  for (unsigned i = 0; i < count; ++i) {
    wxDisplay display(i);
    if (display.IsPrimary()) work = display.GetClientArea();
    // The first display seeds the union. One of 1920 x 1080 at (0, 0) and one of 1280 x 1024 at
    // (-1280, 0) give x -1280, width 3200, height 1080.
    all = all.IsEmpty() ? display.GetGeometry() : all.Union(display.GetGeometry());
  }
  m.cxFullScreen = work.width;
  m.cyFullScreen = work.height - m.cyCaption;
  // With no display reported, the screen size at the origin stands in.
  m.virtualScreen = all.IsEmpty() ? wxRect(0, 0, m.cxScreen, m.cyScreen) : all;
  return m;
}

// Builds a whole snapshot, including the display scan, for one number; code that needs several
// should take Current() once.
int GetSystemMetrics(int index) { return IKwMetrics::Current().Get(index); }

}  // namespace qvn
