#pragma once
// Clicks a tool of a dialog's tool bar through the X server.

#include "ui/static_toolbar.h"
#include "ui_support/ui_test.h"

namespace qvn::test {

inline void ClickTool(IKwStaticToolBar& bar, int id) {
  const wxRect tool = bar.GetToolRect(id);
  uitest::ClickAt(bar.ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2)));
  uitest::Pump(50);
}

}  // namespace qvn::test
