#pragma once
// The button row at the bottom right of every dialog: equal buttons, the
// last id of the list at the far right, each earlier one further left (so
// the first id is the leftmost, Windows order: OK left of Cancel).

#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

namespace qvn {

struct IKwMetrics;

struct ButtonRowPlan {
  wxSize button;              // every button's size
  std::vector<wxRect> rects;  // one per id, in list order
  int height = 0;             // the row's height with its margins
};

// measure: from the widest and highest caption extent (w, h): width
// w + trunc(3.4 h), height trunc(1.8 h), at least trunc(2.7 x SM_CYCAPTION)
// by SM_CYMENU, and at least minHeight (the toolkit's least button height).
// Otherwise `current` (the first button's size) is kept.
ButtonRowPlan PlanButtonRow(int count, int right, int bottom, bool measure, const wxSize& widestText,
                            const wxSize& current, int minHeight, const IKwMetrics& metrics);

// Places the buttons of the ids (children of the dialog; missing ones are
// skipped) and gives the row's height including its margins.
int LayoutButtonRow(wxWindow* dialog, const int* ids, int count, int right, int bottom, bool measure,
                    const IKwMetrics& metrics);
int LayoutButtonRow(wxWindow* dialog, const int* ids, int count, int right, int bottom, bool measure);

}  // namespace qvn
