/*
 * Drives real wx windows from test code: runs the event loop, watches for modal and native
 * dialogs, sends simulated input, reads screen pixels and answers message boxes from a list. A
 * dialog watcher is a timer started before the blocking ShowModal. Its ticks arrive inside the
 * modal loop, where it finds the new dialog, gives it time to paint and calls the driver at most
 * once. It deletes itself once the dialog has gone or the time-out has struck. Input sent through
 * the X server is followed by a Pump, so that its events can be handled before the helper returns.
 */
#include "ui_support/ui_test.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qvn::uitest {
namespace {

using Clock = std::chrono::steady_clock;

// Dispatches what is pending on the active loop (making one active when the
// test body runs outside any loop), then the queued wx events.
void PumpOnce() {
  // Declared in this order so that the activator is destroyed first and puts back the previous
  // loop while the temporary one still exists. Inside a running loop, such as a dialog's modal
  // one, both stay null.
  std::unique_ptr<wxEventLoop> own;
  std::unique_ptr<wxEventLoopActivator> activate;
  if (!wxEventLoopBase::GetActive()) {
    own = std::make_unique<wxEventLoop>();
    activate = std::make_unique<wxEventLoopActivator>(own.get());
  }
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  // The cap makes a steady stream of events give control back, so that Pump and PumpUntil still
  // get to check their clock.
  for (int i = 0; i < 1000 && loop->Pending(); ++i) loop->Dispatch();
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  loop->ProcessIdle();
}

std::vector<wxDialog*> ModalDialogs() {
  std::vector<wxDialog*> out;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d->IsModal() && d->IsShown()) out.push_back(d);
  }
  return out;
}

// Polls for a new modal dialog from inside whatever loop runs, then drives it.
class ModalDriver : public wxTimer {
 public:
  // before_ is filled here, so a dialog that is already modal is not taken for the new one. The
  // deadline counts from here too, not from when the dialog appears.
  ModalDriver(std::function<void(wxDialog&)> driver, int timeoutMs)
      : driver_(std::move(driver)), before_(ModalDialogs()), deadline_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {
    Start(20);
  }

  // A tick does the work of one stage: look for a new dialog, wait out 120 ms and drive it, or
  // watch for its closing. target_ is looked up among the current modal dialogs before it is used,
  // because the dialog may have been destroyed since the last tick.
  void Notify() override {
    // A driver that pumps events lets this timer tick again before it has returned.
    if (busy_) return;
    if (target_ && !driven_) {
      bool open = false;
      for (wxDialog* d : ModalDialogs()) open = open || d == target_;
      if (!open) return Finish();
      if (Clock::now() - shownAt_ >= std::chrono::milliseconds(120)) Drive();
      return;
    }
    if (target_) {
      // The driver ran; make sure the dialog does not outlive the time-out.
      bool open = false;
      for (wxDialog* d : ModalDialogs()) open = open || d == target_;
      if (!open) return Finish();
      if (Clock::now() > deadline_) {
        ADD_FAILURE() << "the dialog was still open after the driver's time-out";
        // Makes the blocked ShowModal return -1, so the test goes on after the failure.
        target_->EndModal(-1);
        return Finish();
      }
      return;
    }
    // There is no early exit: if several dialogs opened since the last tick, the last one in the
    // list becomes the target.
    for (wxDialog* d : ModalDialogs()) {
      bool old = false;
      for (wxDialog* b : before_) old = old || b == d;
      if (!old) target_ = d;
    }
    if (!target_) {
      if (Clock::now() > deadline_) {
        ADD_FAILURE() << "no modal dialog appeared";
        Finish();
      }
      return;
    }
    shownAt_ = Clock::now();
  }

  // The driver runs from a later tick of the modal loop itself, once the
  // dialog has had time to map, paint and take the focus.
  void Drive() {
    busy_ = true;
    driven_ = true;
    driver_(*target_);
    busy_ = false;
  }

 private:
  // Called from within Notify, so the object cannot be deleted on the spot: its own method is
  // still on the stack. CallAfter puts the delete off until pending events are processed.
  void Finish() {
    Stop();
    wxTheApp->CallAfter([this] { delete this; });
  }
  std::function<void(wxDialog&)> driver_;
  std::vector<wxDialog*> before_;
  Clock::time_point deadline_;
  wxDialog* target_ = nullptr;
  Clock::time_point shownAt_;
  bool driven_ = false;
  bool busy_ = false;
};

// The installed handler is a static function, which finds the recording object through this
// pointer.
ScriptedMessageBoxes* gScripted = nullptr;

// The viewable top-level X windows, bottom to top, with their rectangles.
std::vector<std::pair<unsigned long, wxRect>> ViewableWindows() {
  // Asking the server directly also finds windows that wx does not know, such as the GTK choosers.
  // Without a display the list is empty.
  std::vector<std::pair<unsigned long, wxRect>> out;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return out;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      // The attributes give positions relative to the root window, so the rectangles are in screen
      // coordinates.
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width > 1) {
        out.emplace_back(children[i], wxRect(a.x, a.y, a.width, a.height));
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return out;
}

// Does for bare X windows what ModalDriver does for wx dialogs, telling them apart by window id. A
// found_ of 0 means none yet, as no X window has that id.
class NativeDialogDriver : public wxTimer {
 public:
  NativeDialogDriver(std::function<void(const wxRect&)> driver, int timeoutMs)
      : driver_(std::move(driver)), deadline_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {
    for (auto& w : ViewableWindows()) before_.push_back(w.first);
    Start(50);
  }

  void Notify() override {
    if (busy_) return;
    // One limit, counted from construction, covers both the wait for the window and the wait for
    // its closing.
    if (Clock::now() > deadline_) {
      ADD_FAILURE() << (found_ ? "the native dialog was still open after the driver's time-out"
                               : "no native dialog appeared");
      return Finish();
    }
    std::vector<std::pair<unsigned long, wxRect>> now = ViewableWindows();
    if (!found_) {
      // The list runs from bottom to top, so going backwards picks the topmost new window.
      for (auto it = now.rbegin(); it != now.rend(); ++it) {
        if (std::find(before_.begin(), before_.end(), it->first) == before_.end()) {
          found_ = it->first;
          foundAt_ = Clock::now();
          break;
        }
      }
      return;
    }
    bool open = false;
    wxRect rect;
    for (auto& w : now) {
      if (w.first == found_) {
        open = true;
        rect = w.second;
      }
    }
    if (!open) return Finish();
    // After the driver has run, later ticks just wait for the window to go. The rectangle it gets
    // is read in the same tick, so it is right even if the window moved after it was found.
    if (driven_ || Clock::now() - foundAt_ < std::chrono::milliseconds(150)) return;
    busy_ = true;
    driven_ = true;
    driver_(rect);
    busy_ = false;
  }

 private:
  void Finish() {
    Stop();
    wxTheApp->CallAfter([this] { delete this; });
  }
  std::function<void(const wxRect&)> driver_;
  Clock::time_point deadline_;
  std::vector<unsigned long> before_;
  unsigned long found_ = 0;
  Clock::time_point foundAt_;
  bool driven_ = false;
  bool busy_ = false;
};

// The pixels the X server shows in a screen rectangle, read on a connection
// of our own (the toolkit's screen DC reads a cached surface, or the root
// window without the windows on it).
wxImage ReadScreenPixels(const wxRect& screen) {
  // Starts out black and is returned that way, in the requested size, when the display or the
  // pixels cannot be had.
  wxImage image(screen.width, screen.height);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return image;
  XSync(display, False);
  XImage* pixels = XGetImage(display, DefaultRootWindow(display), screen.x, screen.y,
                             static_cast<unsigned>(screen.width), static_cast<unsigned>(screen.height), AllPlanes,
                             ZPixmap);
  if (pixels) {
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        // Takes red from the high byte of a 24-bit pixel: 0xC86400 gives 200, 100, 0.
        unsigned long p = XGetPixel(pixels, x, y);
        image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    }
    XDestroyImage(pixels);
  }
  XCloseDisplay(display);
  return image;
}

// Without a window manager the X server sends key presses to the window
// under the pointer, so the pointer goes into the window that has the focus
// (or the modal dialog) unless it is there already.
void PointAtKeyboardTarget() {
  wxWindow* focus = wxWindow::FindFocus();
  wxWindow* target = focus ? wxGetTopLevelParent(focus) : nullptr;
  if (!target) target = FindModalDialog();
  if (!target) return;
  wxRect r = target->GetScreenRect();
  if (r.Contains(wxGetMousePosition())) return;
  wxUIActionSimulator sim;
  sim.MouseMove(r.x + 2, r.y + 2);
  Pump(30);
}

}  // namespace

// The clock is read after the pass, so even Pump(0) runs the loop once.
void Pump(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  do {
    PumpOnce();
    wxMilliSleep(2);
  } while (Clock::now() < end);
}

// A condition that already holds returns without pumping. After the time-out done() is asked once
// more, so a change made by the last pass still counts.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > end) return done();
    PumpOnce();
    wxMilliSleep(2);
  }
  return true;
}

wxDialog* FindModalDialog() {
  std::vector<wxDialog*> all = ModalDialogs();
  return all.empty() ? nullptr : all.back();
}

// Call it before the dialog opens, since those already modal are ignored. The watcher owns itself,
// and something must run an event loop for it to tick.
void WhenModalShown(std::function<void(wxDialog&)> driver, int timeoutMs) {
  new ModalDriver(std::move(driver), timeoutMs);
}

// The timer's deletion is put off because it would also destroy the handler that is still running.
void RunLater(int ms, std::function<void()> fn) {
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [timer, fn](wxTimerEvent&) {
    fn();
    wxTheApp->CallAfter([timer] { delete timer; });
  });
  timer->StartOnce(ms);
}

void WhenNativeDialogShown(std::function<void(const wxRect&)> driver, int timeoutMs) {
  new NativeDialogDriver(std::move(driver), timeoutMs);
}

int RunModal(wxDialog& dialog, std::function<void(wxDialog&)> driver, int timeoutMs) {
  // Has to come first: ShowModal does not return until the dialog has ended.
  WhenModalShown(std::move(driver), timeoutMs);
  return dialog.ShowModal();
}

void PressKey(int keyCode, int modifiers) {
  wxUIActionSimulator sim;
  PointAtKeyboardTarget();
  sim.Char(keyCode, modifiers);
  Pump(60);
}

void TypeText(const char* text) {
  wxUIActionSimulator sim;
  PointAtKeyboardTarget();
  sim.Text(text);
  Pump(60);
}

void MoveMouseTo(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  Pump(40);
}

void ClickAt(const wxPoint& screen, int button) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  // Lets the window under the pointer handle the move before the button goes down.
  Pump(40);
  sim.MouseClick(button);
  Pump(60);
}

void DoubleClickAt(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  Pump(40);
  sim.MouseDblClick();
  Pump(60);
}

wxPoint CentreOf(const wxWindow* window) {
  wxRect r = window->GetScreenRect();
  return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// The event is queued, not handled here, so the button's handler runs in a later pass of the loop,
// after this call has returned.
void ClickButton(wxWindow& window, int id) {
  wxWindow* button = window.FindWindow(id);
  if (!button) {
    ADD_FAILURE() << "no window with id " << id;
    return;
  }
  wxCommandEvent press(wxEVT_BUTTON, id);
  press.SetEventObject(button);
  button->GetEventHandler()->AddPendingEvent(press);
}

// The result of mkdir is ignored, so a folder left by an earlier call is fine.
std::string ShotFolder() {
  std::string dir = std::string(QVN_BINARY_DIR) + "/ui-shots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

wxImage CaptureScreen(const wxRect& screen, const std::string& name) {
  wxImage image = ReadScreenPixels(screen);
  std::string path = ShotFolder() + "/" + name + ".png";
  EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  return image;
}

wxImage Capture(wxWindow* window, const std::string& name) {
  // Not raised: without a window manager that would put an owner above the
  // panels it owns.
  window->Refresh();
  window->Update();
  // The pixels are read over another connection, which sees what the server has already drawn, so
  // the repaint needs time to get there.
  Pump(150);
  return CaptureScreen(window->GetScreenRect(), name);
}

bool WaitForTrayHost(int timeoutMs) {
  return PumpUntil([] { return wxTaskBarIcon::IsAvailable(); }, timeoutMs);
}

// Reads the whole log on each call, so lines returned before come back again. An unset
// QVN_NOTIFY_LOG gives an empty list.
std::vector<std::string> ReceivedNotifications() {
  std::vector<std::string> lines;
  const char* path = std::getenv("QVN_NOTIFY_LOG");
  if (!path) return lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<int32_t> answers, int32_t otherwise)
    : answers_(std::move(answers)), otherwise_(otherwise) {
  // Set before the handler is installed, so that the first call already finds its object. The
  // destructor goes the other way round.
  gScripted = this;
  previous_ = SetMessageBoxHandler(&ScriptedMessageBoxes::Handle);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  SetMessageBoxHandler(previous_);
  gScripted = nullptr;
}

int32_t ScriptedMessageBoxes::Handle(void*, const char16_t* text, const char16_t* caption, uint32_t style) {
  ScriptedMessageBoxes* self = gScripted;
  if (!self) return 2;
  self->calls_.push_back({text ? text : u"", caption ? caption : u"", style});
  // The call is recorded first, so its index also selects the answer. With one answer listed, call
  // 0 gets it and call 1 gets otherwise_.
  size_t i = self->calls_.size() - 1;
  return i < self->answers_.size() ? self->answers_[i] : self->otherwise_;
}

}  // namespace qvn::uitest
