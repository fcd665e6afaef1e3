#include "app/main_frame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/app_images.h"
#include "app/log_window.h"
#include "app/menu_ids.h"
#include "app/model/app_context.h"
#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "app/task_panel_view.h"
#include "app/tool_strip.h"
#include "app/tray_icon.h"
#include "ui/list_view_columns.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int kBridgeWakeId = 1;
constexpr int kCloseRetryTimerId = 102;

// The height of the port list's caption strip: 1.7 times a bold line.
int CaptionHeight(const wxWindow* window) {
  wxClientDC dc(const_cast<wxWindow*>(window));
  dc.SetFont(window->GetFont().Bold());
  return int(1.7 * dc.GetCharHeight());
}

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
  SetIcons(WindowIcons());
  SetClientSize(ConvertDialogToPixels(wxSize(340, 275)));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  CreateChildren();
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
  if (tray_) tray_->RemoveIcon();
  tray_.reset();
}

void MainFrame::CreateChildren() {
  strip_ = new ToolStrip(this);
  strip_->onPicked = [this](int32_t index) {
    if (controller_) controller_->OnRecentSelected(index);
  };
  strip_->onTyped = [this](const std::u16string& text) {
    if (controller_) controller_->OnRecentTextChanged(text);
  };
  strip_->onListClosed = [this] {
    if (controller_) controller_->OnRecentEdited();
  };
  strip_->onTools = [this](wxButton* anchor) { ShowToolsMenu(anchor); };

  panel_ = new TaskPanelView(this, kTaskPanelId, kTaskPanelInitialWidth);
  panel_->onWidthDragged = [this] { RecalcLayout(); };
  panel_->onItemRightClick = [this](int32_t itemId, const wxPoint& screen) {
    if (controller_) PopupItems(controller_->TaskPanelMenu(itemId), screen);
  };

  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  auto* images = new wxImageList(16, 16, true, 2);
  images->Add(PortRowBitmap(kPortImageListening));
  images->Add(PortRowBitmap(kPortImageFailed));
  list_->AssignImageList(images, wxIMAGE_LIST_SMALL);
  list_->AppendColumn(ToWxString(kPortColumnTitle), wxLIST_FORMAT_LEFT, 80);
  list_->AppendColumn(ToWxString(kDescriptionColumnTitle), wxLIST_FORMAT_LEFT, 180);
  columns_ = std::make_unique<IKwListCtrlColumns>(*list_);

  // A desktop without a notification area gets no icon; hiding then
  // iconizes the window instead.
  if (wxTaskBarIcon::IsAvailable()) {
    tray_ = std::make_unique<TrayIcon>(this, [this](std::vector<MenuItem>& items) {
      GraySessionCommands(items, controller_ && controller_->HasSession());
    });
    tray_->SetIcon(AppIcon(kTrayIconIdle), ToWxString(kProductTitle));
  }

  const wxAcceleratorEntry keys[] = {
      {wxACCEL_ALT, 'A', kCmdAddressBook}, {wxACCEL_ALT, 'D', kCmdDropRecentList},
      {wxACCEL_NORMAL, WXK_F4, kCmdDropRecentList}, {wxACCEL_NORMAL, WXK_F7, kCmdStart},
      {wxACCEL_SHIFT, WXK_F7, kCmdStop},          {wxACCEL_ALT, 'Q', kCmdStop},
      {wxACCEL_NORMAL, WXK_F9, kCmdConnectionLog}, {wxACCEL_NORMAL, WXK_F10, kCmdFocusToolBar},
  };
  SetAcceleratorTable(wxAcceleratorTable(int(sizeof(keys) / sizeof(keys[0])), keys));
}

void MainFrame::BindEvents() {
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) {
    wxWindow* focus = FindFocus();
    if (focus && wxGetTopLevelParent(focus) == this) lastFocus_ = focus;
    e.Skip();
  });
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
    PlaceLog();
    e.Skip();
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(CommandOfMenuId(e.GetId())); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { RunCommand(e.GetId()); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (controller_) controller_->OnRefreshTimer();
  }, kRefreshTimerId);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishClose(); }, kCloseRetryTimerId);
  Bind(wxEVT_THREAD, [this](wxThreadEvent&) { bridge_->Drain(); }, kBridgeWakeId);
  list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    if (!controller_) return;
    wxPoint at = e.GetPosition();
    if (at == wxDefaultPosition) at = list_->ClientToScreen(wxPoint(10, 10));
    PopupItems(controller_->PortListMenu(), at);
  });
}

void MainFrame::RunCommand(int32_t command) {
  switch (command) {
    case kCmdTrayRestore:
      RestoreFromTray();
      return;
    case kCmdFocusToolBar:
      strip_->SetFocus();
      return;
    case kCmdDropRecentList:
      if (strip_->profileBox()->IsEnabled()) strip_->DropProfileList();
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
  if (!strip_) return;
  const wxSize client = GetClientSize();
  const int top = strip_->GetBestSize().y;
  strip_->SetSize(0, 0, client.x, top);
  const int left = panel_->GetSize().x;
  panel_->SetSize(0, top, left, std::max(0, client.y - top));
  const int caption = CaptionHeight(this);
  captionRect_ = wxRect(left, top, std::max(0, client.x - left), caption);
  list_->SetSize(left, top + caption, std::max(0, client.x - left), std::max(0, client.y - top - caption));
  PlaceLog();
  Refresh(false);
}

void MainFrame::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(captionRect_);
  dc.SetFont(GetFont().Bold());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  const int textHeight = dc.GetCharHeight();
  dc.DrawText(ToWxString(listCaption_.c_str()), captionRect_.x + captionRect_.height / 3,
              captionRect_.y + (captionRect_.height - textHeight) / 2);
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

void MainFrame::ShowToolsMenu(wxWindow* anchor) {
  if (!controller_) return;
  const wxPoint below = anchor->ClientToScreen(wxPoint(0, anchor->GetSize().y));
  PopupItems(controller_->ToolsMenu(), below);
}

void MainFrame::PopupItems(const std::vector<MenuItem>& items, const wxPoint& screen) {
  if (items.empty()) return;
  ModalScope modal(popupDepth_);
  std::unique_ptr<wxMenu> menu(BuildMenu(items));
  // The choice arrives as a menu event after the menu has closed.
  PopupMenu(menu.get(), ScreenToClient(screen));
}

void MainFrame::RestoreFromTray() {
  if (IsIconized()) {
    Iconize(false);
  } else if (!IsShown()) {
    Show();
  }
  if (log_ && logHiddenWithWindow_) {
    log_->Show();
    logHiddenWithWindow_ = false;
  }
  Raise();
  if (log_ && log_->IsShown()) log_->Raise();  // the log floats over the window
}

void MainFrame::PlaceLog() {
  if (!log_) return;
  const wxRect client(ClientToScreen(wxPoint(0, 0)), GetClientSize());
  log_->PlaceOver(client, GetSystemMetrics(SM_CYCAPTION));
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
  if (log_) {
    log_->Destroy();
    log_ = nullptr;
  }
  Destroy();
}

}  // namespace qvn
