#pragma once
// The main window's tool strip: "Address Book", the box of recently used
// profiles (taking the free width), "Start", "Stop" and the "Tools"
// drop-down. Buttons send their command ids to the main window; the box
// reports picks, typing and its list closing.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/panel.h>

#include "app/model/main_menus.h"
#include "app/model/recent_profiles.h"

class wxButton;
class wxComboBox;

namespace qvn {

class ToolStrip : public wxPanel {
 public:
  explicit ToolStrip(wxWindow* parent);

  void SetStates(const CommandStates& states);
  void ShowRecent(const RecentProfiles& list);
  wxComboBox* profileBox() const { return box_; }
  wxButton* button(int32_t command) const;
  // Opens the box's list (Alt+D, F4).
  void DropProfileList();

  std::function<void(int32_t index)> onPicked;
  std::function<void(const std::u16string& text)> onTyped;
  std::function<void()> onListClosed;  // closed or left without a pick
  std::function<void(wxButton* anchor)> onTools;

 private:
  wxButton* AddButton(int32_t id, const char16_t* text, int32_t image);

  wxButton* addressBook_ = nullptr;
  wxButton* start_ = nullptr;
  wxButton* stop_ = nullptr;
  wxButton* tools_ = nullptr;
  wxComboBox* box_ = nullptr;
  bool picked_ = false;
  bool showing_ = false;
};

}  // namespace qvn
