/*
 * Bounds the panel width: scroll bar 17 and parent 800 allow 86 to 714.
 */
#include "foundation/task_panel_width.h"

namespace qvn {

bool AcceptTaskPanelWidth(int32_t width, int32_t parentClientWidth, int32_t cxVScroll) {
  return width > 5 * cxVScroll && width < parentClientWidth - 5 * cxVScroll;
}

}  // namespace qvn
