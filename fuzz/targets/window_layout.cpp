// "layout.inx" of any content: what reads holds an empty or a proper
// rectangle, and the placement and width rules take it. Once the layout
// has been written back over the file (so what else it held stays), the
// file reads back as the tree it was written from, and writing and reading
// it again gives the same values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/window_layout.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/saved_xml.h"

using namespace qvn;

namespace {

bool Same(const WindowLayout& a, const WindowLayout& b) {
  // An attribute without a value is written back as an empty one; both set
  // no width.
  return a.windowRect.left == b.windowRect.left && a.windowRect.top == b.windowRect.top &&
         a.windowRect.right == b.windowRect.right && a.windowRect.bottom == b.windowRect.bottom &&
         a.taskPanelWidth == b.taskPanelWidth && a.columnWidths.value_or(u"") == b.columnWidths.value_or(u"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile input("layout.inx");
  input.Write(data, size);
  WindowLayout layout;
  if (!ReadWindowLayout(input.path(), layout)) return 0;
  const IKwRect& r = layout.windowRect;
  FUZZ_CHECK((r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) || (r.right > r.left && r.bottom > r.top));
  const std::vector<IKwRect> monitors = {IKwRect{0, 0, 1280, 1024}};
  const WindowPlacement placement = PlaceSavedWindow(r, monitors, 30);
  FUZZ_CHECK(r.right > r.left || placement == WindowPlacement::kUnchanged);
  if (AcceptTaskPanelWidth(layout.taskPanelWidth, 800, 15))
    FUZZ_CHECK(layout.taskPanelWidth > 75 && layout.taskPanelWidth < 725);

  WriteWindowLayout(input.path(), layout);
  FUZZ_CHECK(fuzz::RereadsAsWritten(input.nativePath()));
  WindowLayout first;
  FUZZ_CHECK(ReadWindowLayout(input.path(), first));
  WriteWindowLayout(input.path(), first);
  WindowLayout second;
  FUZZ_CHECK(ReadWindowLayout(input.path(), second));
  FUZZ_CHECK(Same(first, second));
  return 0;
}
