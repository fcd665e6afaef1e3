#pragma once
// The side panel of the main window: its groups ("Local Access Point",
// "Connection Details") with their items, a right click on an item, and a
// grip at its right edge that drags the panel's width.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/scrolwin.h>

#include "app/model/task_groups.h"

namespace qvn {

class TaskPanelView : public wxScrolledWindow {
 public:
  TaskPanelView(wxWindow* parent, int32_t id, int width);

  // Replaces the group with the same id, or adds it at the end.
  void ShowGroup(const TaskGroup& group);
  const std::vector<TaskGroup>& groups() const { return groups_; }
  // The item under a point of the panel (client coordinates); 0 for none.
  int32_t ItemAt(const wxPoint& point) const;
  // Where an item of a group is drawn (client coordinates); empty when none.
  wxRect ItemRect(int32_t groupId, size_t index) const;

  // A right click on an item: its id and the point on the screen.
  std::function<void(int32_t itemId, const wxPoint& screen)> onItemRightClick;
  // The width was dragged (the panel has its new width already).
  std::function<void()> onWidthDragged;

 private:
  struct Placed {
    int32_t groupId;
    size_t index;
    int32_t itemId;
    wxRect rect;
  };
  void OnPaint(wxPaintEvent& event);
  void Arrange(wxDC& dc);
  int GripWidth() const;
  void OnMouse(wxMouseEvent& event);

  std::vector<TaskGroup> groups_;
  std::vector<Placed> placed_;
  int dragX_ = -1;
};

}  // namespace qvn
