/*
 * Loads and saves the layout as attributes of an XML tree, and judges whether a saved rectangle
 * still lies on a screen. The tree lives only until FreeXmlDocument, so values have to be copied
 * out before that call. PlaceSavedWindow touches no file and only classifies the rectangle; moving
 * the window is left to the caller.
 */
#include "app/model/window_layout.h"

#include "foundation/xml_file.h"

namespace qvn {

namespace {

constexpr char16_t kRoot[] = u"QuorvaneLayout";
constexpr char16_t kTaskPanel[] = u"TaskPanel";
constexpr char16_t kWidth[] = u"Width";
constexpr char16_t kPortMappings[] = u"PortMappings";
constexpr char16_t kColumnWidths[] = u"ColumnWidths";

// The comparisons are strict, so rectangles that only share an edge do not intersect: a window
// with left 1920 is not on a monitor whose right is 1920.
bool Intersects(const IKwRect& a, const IKwRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool ReadWindowLayout(const char16_t* path, WindowLayout& layout) {
  IKwXmlNode* document = nullptr;
  if (!LoadXmlFile(document, path)) return false;
  IKwXmlNode* root = document ? IKwXmlNode::FindPath(document, kRoot, nullptr, false) : nullptr;
  if (!root) {
    FreeXmlDocument(document);
    return false;
  }
  IKwRect rect;
  if (root->GetRectAttribute(rect)) layout.windowRect = rect;
  if (IKwXmlNode* panel = IKwXmlNode::FindPath(nullptr, kTaskPanel, root, false))
    layout.taskPanelWidth = panel->GetIntAttribute(kWidth, -1);
  if (IKwXmlNode* list = IKwXmlNode::FindPath(nullptr, kPortMappings, root, false)) {
    // The assignment copies the text, which would otherwise be lost with the tree.
    if (const char16_t* widths = list->GetAttribute(kColumnWidths, nullptr)) layout.columnWidths = widths;
  }
  FreeXmlDocument(document);
  return true;
}

void WriteWindowLayout(const char16_t* path, const WindowLayout& layout) {
  IKwXmlNode* document = nullptr;
  // With no usable file the tree starts afresh from a bare root.
  if (!LoadXmlFile(document, path) || !document) {
    FreeXmlDocument(document);
    document = new IKwXmlNode(kRoot);
  }
  IKwXmlNode* root = IKwXmlNode::FindPath(document, kRoot, nullptr, true);
  if (root) {
    root->SetRectAttribute(layout.windowRect);
    IKwXmlNode::FindPath(nullptr, kTaskPanel, root, true)->SetIntAttribute(kWidth, layout.taskPanelWidth);
    // Without widths the stored attribute is not touched, so earlier widths stay in the file.
    if (layout.columnWidths)
      IKwXmlNode::FindPath(nullptr, kPortMappings, root, true)
          ->SetAttribute(kColumnWidths, layout.columnWidths->c_str());
    SaveXmlFile(path, document);
  }
  FreeXmlDocument(document);
}

WindowPlacement PlaceSavedWindow(const IKwRect& saved, const std::vector<IKwRect>& monitors, int32_t nonClientHeight) {
  if (saved.right <= saved.left || saved.bottom <= saved.top) return WindowPlacement::kUnchanged;
  for (const IKwRect& m : monitors) {
    if (Intersects(saved, m)) return WindowPlacement::kMoveAndSize;
  }
  // When no monitor is hit, a saved height of 600 against a non-client height of 39 gives
  // kSizeOnly, and a height of 30 gives kUnchanged.
  return saved.bottom - saved.top > nonClientHeight ? WindowPlacement::kSizeOnly : WindowPlacement::kUnchanged;
}

}  // namespace qvn
