#include "app/main_frame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/accel.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/controller_menu.h"
#include "app/model/app_context.h"
#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "ui/list_view_columns.h"
#include "ui/menu_builder.h"
#include "ui/resource_images.h"
#include "ui/static_toolbar.h"
#include "ui/task_panel.h"
#include "ui/tray_icon.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int kBridgeWakeId = 1;
constexpr int kCloseRetryTimerId = 102;

// A tool's label: the menu text without its mnemonic (the keys of the
// accelerator table stand in for it).
wxString ToolLabel(const char16_t* text) { return wxStripMenuCodes(ToWxString(text)); }

}  // namespace

uint32_t MainFrame::SteadyClock::NowMs() const {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MainFrame::MainFrame(AppContext& app, const DialogLaunchers& dialogs, const std::u16string& startupProfile)
    : wxFrame(nullptr, wxID_ANY, ToWxString(kMainWindowCaption), wxDefaultPosition, wxDefaultSize,
              (wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX) | wxCLIP_CHILDREN),
      app_(app),
      dialogs_(dialogs),
      bridge_(SessionEventBridge::Create()),
      refreshTimer_(this, kRefreshTimerId),
      closeRetry_(this, kCloseRetryTimerId) {
  SetIcons(LoadIconBundle(kWindowIcon));
  SetClientSize(ConvertDialogToPixels(wxSize(340, 275)));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  CreateCommandBars();
  CreateTaskPanel();
  CreatePortList();
  CreateTrayIcon();
  const wxAcceleratorEntry keys[] = {
      {wxACCEL_ALT, 'A', kCmdAddressBook}, {wxACCEL_ALT, 'D', kCmdDropRecentList},
      {wxACCEL_NORMAL, WXK_F4, kCmdDropRecentList}, {wxACCEL_NORMAL, WXK_F7, kCmdStart},
      {wxACCEL_SHIFT, WXK_F7, kCmdStop},          {wxACCEL_ALT, 'Q', kCmdStop},
      {wxACCEL_NORMAL, WXK_F9, kCmdConnectionLog}, {wxACCEL_NORMAL, WXK_F10, kCmdFocusToolBar},
  };
  SetAcceleratorTable(wxAcceleratorTable(int(sizeof(keys) / sizeof(keys[0])), keys));
  BindEvents();
  controller_ = std::make_unique<MainController>(app_, *this, clock_, bridge_);
  controller_->SetStartupProfile(startupProfile);
  // Called on engine threads, under the bridge's lock; the controller's
  // end detaches the bridge before this window goes.
  bridge_->SetWake([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, kBridgeWakeId)); });
  RememberNormalRect();
  controller_->Initialize();
}

MainFrame::~MainFrame() {
  if (controller_) {
    controller_->OnDestroy();
    controller_.reset();
  }
  refreshTimer_.Stop();
  closeRetry_.Stop();
  tray_.reset();
}

// Address Book, the recent-profile box taking the free width, Start, Stop
// (grayed until a session runs) and the Tools drop-down.
void MainFrame::CreateCommandBars() {
  toolBar_ = new IKwStaticToolBar(this, wxID_ANY, wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_TEXT);
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  const auto addTool = [this](int32_t command, const char16_t* text) {
    toolBar_->AddTool(command, ToolLabel(text), LoadBitmapResource(uint32_t(command)), ToolLabel(text));
  };
  addTool(kCmdAddressBook, kAddressBookText);
  profileBox_ = new wxComboBox(toolBar_, kRecentProfileBoxId, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               nullptr, wxCB_DROPDOWN);
  toolBar_->AddControl(profileBox_);
  addTool(kCmdStart, kStartText);
  addTool(kCmdStop, kStopText);
  toolBar_->EnableTool(kCmdStop, false);
  toolBar_->AddSeparator();
  // A text button: the bar wants a bitmap for every tool, so it gets a clear
  // one a pixel wide.
  wxImage clear(1, 16);
  clear.InitAlpha();
  for (int y = 0; y < 16; ++y) clear.SetAlpha(0, y, 0);
  toolBar_->AddTool(kToolsDropDownId, ToolLabel(kToolsText), wxBitmap(clear), ToolLabel(kToolsText));
  toolBar_->SetToolDropDown(kToolsDropDownId, true);
  toolBar_->SetStretchedControl(kRecentProfileBoxId);
  toolBar_->Realize();
  // The arrow opens the menu at once; a press on the button itself does so
  // when it is released, as for the other tools.
  toolBar_->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this](wxAuiToolBarEvent& e) {
    if (!e.IsDropDownClicked()) return e.Skip();
    ShowToolsMenu();
  }, kToolsDropDownId);
  BindProfileBox();
}

// The box's notifications: a pick from the list, typing, and the list
// closed or the box left without a pick (the text then reverts to the
// entry selected in the list).
void MainFrame::BindProfileBox() {
  profileBox_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    profilePicked_ = true;
    if (controller_) controller_->OnRecentSelected(e.GetSelection());
  });
  profileBox_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!showingRecent_ && controller_) controller_->OnRecentTextChanged(ToU16String(profileBox_->GetValue()));
  });
  profileBox_->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
    profilePicked_ = false;
    e.Skip();
  });
  profileBox_->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
    if (!profilePicked_ && controller_) controller_->OnRecentEdited();
    e.Skip();
  });
  profileBox_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (controller_) controller_->OnRecentEdited();
    e.Skip();
  });
}

void MainFrame::CreateTaskPanel() {
  taskPanel_ = new IKwTaskPanel(this, kTaskPanelId, wxPoint(0, 0), wxSize(kTaskPanelInitialWidth, 100));
  for (int32_t icon : {kGroupIconConnected, kGroupIconIdle}) taskPanel_->SetImage(icon, LoadBitmapResource(uint32_t(icon)));
}

void MainFrame::CreatePortList() {
  portList_.Create(this);
  portList_.LoadImageList();
  wxListCtrl* list = portList_.list();
  list->AppendColumn(ToWxString(kPortColumnTitle), wxLIST_FORMAT_LEFT, 80);
  list->AppendColumn(ToWxString(kDescriptionColumnTitle), wxLIST_FORMAT_LEFT, 180);
  columns_ = std::make_unique<IKwListCtrlColumns>(*list);
}

void MainFrame::CreateTrayIcon() {
  // A desktop without a notification area gets no icon, which is no error:
  // hiding then iconizes the window instead.
  tray_ = std::make_unique<IKwTrayIcon>();
  tray_->Create(this, LoadIconResource(kTrayIconIdle), ToWxString(kProductTitle), kTrayMenuId, kCmdTrayRestore);
}

void MainFrame::BindEvents() {
  Bind(wxEVT_PAINT, &MainFrame::OnPaint, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &MainFrame::OnCharHook, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    RecalcLayout();
    RememberNormalRect();
    e.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    RememberNormalRect();
    e.Skip();
  });
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) {
    // The log panel's controls report here too; they are a window of
    // their own.
    wxWindow* focus = FindFocus();
    if (focus && wxGetTopLevelParent(focus) == this) lastFocus_ = focus;
    e.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    // Once the toolkit has given the focus back to the control that had it.
    if (e.GetActive()) CallAfter([this] { MoveFocusOffGrayedBox(); });
    e.Skip();
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(int32_t(WxIdToMenuCommand(e.GetId()))); });
  Bind(wxEVT_MENU_OPEN, &MainFrame::OnMenuOpen, this);
  Bind(QVN_EVT_TASK_PANEL, &MainFrame::OnTaskPanelNotify, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (controller_) controller_->OnRefreshTimer();
  }, kRefreshTimerId);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishClose(); }, kCloseRetryTimerId);
  Bind(wxEVT_THREAD, [this](wxThreadEvent&) { bridge_->Drain(); }, kBridgeWakeId);
  portList_.list()->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    if (!controller_) return;
    wxPoint at = e.GetPosition();
    if (at == wxDefaultPosition) at = portList()->ClientToScreen(wxPoint(10, 10));
    PopupItems(controller_->PortListMenu(), at);
  });
}

void MainFrame::RunCommand(int32_t command) {
  switch (command) {
    case kCmdTrayRestore:
      RestoreFromTray();
      return;
    case kCmdFocusToolBar:
      toolBar_->SetFocus();
      return;
    case kCmdDropRecentList:
      DropProfileList();
      return;
    case kToolsDropDownId:
      ShowToolsMenu();
      return;
    default:
      if (controller_) controller_->OnCommand(command);
  }
}

void MainFrame::EndOnRequest() {
  endRequested_ = true;
  if (controller_) {
    controller_->OnExit();
  } else {
    CloseProgram();
  }
}

void MainFrame::RecalcLayout() {
  if (!toolBar_ || !taskPanel_) return;
  const wxSize client = GetClientSize();
  const int top = SizeToolBarToWidth(client.x, toolBar_);
  const int left = taskPanel_->GetSize().x;
  taskPanel_->SetSize(0, top, left, std::max(0, client.y - top));
  portList_.Layout(left, top, std::max(0, client.x - left), std::max(0, client.y - top));
  logPanel_.CenterInParent();
  Refresh(false);
}

void MainFrame::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  portList_.DrawCaption(dc);
}

void MainFrame::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !closing_) {
    event.Veto();
    HideToTray();
    return;
  }
  // A close that cannot be refused (the session of the desktop ends).
  CloseProgram();
}

void MainFrame::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if ((key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == 0) {
    HideToTray();
    return;
  }
  event.Skip();
}

// Every pop-up menu of the window, the tray's among them: while a session
// exists Start is grayed, otherwise Stop.
void MainFrame::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  wxMenu* menu = event.GetMenu();
  if (!menu || !controller_) return;
  std::vector<MenuItem> items(2);
  items[0].id = kCmdStart;
  items[1].id = kCmdStop;
  GraySessionCommands(items, controller_->HasSession());
  for (const MenuItem& item : items) {
    if (wxMenuItem* found = menu->FindItem(MenuCommandToWxId(uint32_t(item.id)))) found->Enable(item.enabled);
  }
}

void MainFrame::OnTaskPanelNotify(wxCommandEvent& event) {
  if (event.GetInt() == kTaskPanelWidthDragged) {
    RecalcLayout();
  } else if (event.GetInt() == kTaskPanelItemRightClick && controller_) {
    PopupItems(controller_->TaskPanelMenu(int32_t(event.GetExtraLong())), wxGetMousePosition());
  }
}

void MainFrame::ShowToolsMenu() {
  if (!controller_) return;
  const wxRect tool = toolBar_->GetToolRect(kToolsDropDownId);
  PopupItems(controller_->ToolsMenu(), toolBar_->ClientToScreen(tool.GetBottomLeft() + wxPoint(0, 1)));
}

void MainFrame::PopupItems(const std::vector<MenuItem>& items, const wxPoint& screen) {
  if (items.empty()) return;
  ModalScope modal(popupDepth_);
  std::unique_ptr<wxMenu> menu(BuildMenu(items));
  // The choice arrives as a menu event after the menu has closed.
  PopupMenu(menu.get(), ScreenToClient(screen));
}

void MainFrame::DropProfileList() {
  if (!profileBox_->IsEnabled()) return;
  profileBox_->SetFocus();
  profileBox_->Popup();
}

void MainFrame::RestoreFromTray() {
  tray_->RestoreFromTray(this);
  // The log floats over the window.
  if (wxFrame* log = logPanel_.window(); log && log->IsShown()) log->Raise();
}

void MainFrame::RememberNormalRect() {
  if (IsShown() && !IsIconized() && !IsMaximized()) {
    normalRect_ = GetRect();
    haveNormalRect_ = true;
  }
}

bool MainFrame::EndModalDialogs() {
  bool any = false;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog && dialog->IsModal()) {
      dialog->EndModal(2);
      any = true;
    }
  }
  return any;
}

void MainFrame::CloseProgram() {
  if (closing_) return;
  closing_ = true;
  EndModalDialogs();
  CallAfter([this] { FinishClose(); });
}

// Runs from the event loop, never from inside the command that asked for
// it; while a dialog's loop is still on the stack (the controller may be
// waiting in it), it waits for that loop to end.
void MainFrame::FinishClose() {
  if (dialogDepth_ > 0 || popupDepth_ > 0) {
    // A process that was asked to end and still has a pop-up menu open
    // after 2 s (nobody leaves it) ends without waiting for the menu: the
    // session is stopped and the settings are written first. The menu's
    // loop runs under this window, which cannot go while it runs.
    if (dialogDepth_ == 0 && endRequested_ && ++closeWaits_ > 66) {
      if (controller_) {
        controller_->OnDestroy();
        controller_.reset();
      }
      std::fflush(nullptr);
      std::_Exit(0);
    }
    // Looked at again shortly: posting at once would keep the dialog's own
    // loop busy with this event for ever.
    EndModalDialogs();
    closeRetry_.StartOnce(30);
    return;
  }
  if (controller_) {
    controller_->OnDestroy();
    controller_.reset();
  }
  logPanel_.Close();
  Destroy();
}

}  // namespace qvn
