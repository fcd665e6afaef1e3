/*
 * Sizes and places a dialog's equal buttons from the bottom right corner. LayoutButtonRow gathers
 * sizes from the live buttons, PlanButtonRow turns them into rectangles without touching a window,
 * and a second pass applies these by list index.
 */
#include "ui/button_row.h"

#include <algorithm>

#include <wx/window.h>

#include "ui/system_metrics.h"

namespace qvn {

ButtonRowPlan PlanButtonRow(int count, int right, int bottom, bool measure, const wxSize& widestText,
                            const wxSize& current, int minHeight, const IKwMetrics& metrics) {
  ButtonRowPlan plan;
  if (measure) {
    // A widest caption of 60 x 16 gives 60 + 54 = 114 by 28, unless the metrics or minHeight ask
    // for more.
    int h = widestText.y;
    int width = widestText.x + static_cast<int>(3.4 * h);
    int height = static_cast<int>(1.8 * h);
    width = std::max(width, static_cast<int>(2.7 * metrics.cyCaption));
    height = std::max({height, metrics.cyMenu, minHeight});
    plan.button = wxSize(width, height);
  } else {
    plan.button = current;
  }
  // Half a button's height is the margin: a 114 x 28 button with right 400 and bottom 300 starts
  // at (272, 258), in a row 56 high.
  int gap = plan.button.y / 2;
  int top = bottom - plan.button.y - gap;
  int left = right - plan.button.x - gap;
  plan.rects.resize(static_cast<size_t>(std::max(count, 0)));
  for (int i = count - 1; i >= 0; --i) {
    plan.rects[static_cast<size_t>(i)] = wxRect(wxPoint(left, top), plan.button);
    left -= plan.button.x + metrics.cxDlgFrame;
  }
  plan.height = plan.button.y + 2 * gap;
  return plan;
}

int LayoutButtonRow(wxWindow* dialog, const int* ids, int count, int right, int bottom, bool measure,
                    const IKwMetrics& metrics) {
  if (!dialog || count <= 0) return 0;
  wxSize widest(0, 0);
  wxSize current(0, 0);
  int minHeight = 0;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    wxWindow* button = dialog->FindWindow(ids[i]);
    if (!button) continue;
    if (first) current = button->GetSize();
    first = false;
    if (measure) {
      wxString label = button->GetLabel().Left(63);
      int w = 0, h = 0;
      dialog->GetTextExtent(label, &w, &h);
      widest.x = std::max(widest.x, w);
      widest.y = std::max(widest.y, h);
      minHeight = std::max(minHeight, button->GetBestSize().y);
    }
  }
  ButtonRowPlan plan = PlanButtonRow(count, right, bottom, measure, widest, current, minHeight, metrics);
  for (int i = 0; i < count; ++i) {
    // A missing id was still counted in the plan, so its slot stays empty and the other buttons do
    // not close up.
    if (wxWindow* button = dialog->FindWindow(ids[i])) {
      button->SetSize(plan.rects[static_cast<size_t>(i)]);
      button->Refresh();
    }
  }
  return plan.height;
}

int LayoutButtonRow(wxWindow* dialog, const int* ids, int count, int right, int bottom, bool measure) {
  return LayoutButtonRow(dialog, ids, count, right, bottom, measure, IKwMetrics::Current());
}

}  // namespace qvn
