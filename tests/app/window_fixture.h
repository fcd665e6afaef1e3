#pragma once
// A main window on the test's X server, in a home folder of its own, with
// dialog stand-ins that record being opened, and a gateway that accepts
// and says nothing (a session started against it waits in its version
// exchange, and the test delivers the engine's events from a thread of its
// own, as the engine's threads do).

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/weakref.h>

#include "app/dialog_launchers.h"
#include "app/main_frame.h"
#include "app/model/app_context.h"
#include "peers/scripted_server.h"
#include "peers/session_profile.h"
#include "support/temp_dir.h"

namespace qvn::test {

class WindowFixture {
 public:
  // withDialogs: every dialog slot filled with a stand-in.
  explicit WindowFixture(bool withDialogs = true, const std::string& layout = "");
  ~WindowFixture();

  // Builds the window (after the test wrote what it wants into the home).
  void Open(const std::u16string& startupProfile = u"");
  MainFrame& frame() { return *frame_; }
  MainController& controller() { return *frame_->controller(); }

  // A profile "q" for the quiet gateway with these mappings.
  void WriteQuietProfile(const std::vector<ProfileMapping>& mappings);
  // Starts "q" and waits until its session thread waits for the gateway.
  bool StartQuiet();
  // An engine event from another thread; returns once it was handled.
  void Inject(int32_t code, intptr_t data);
  std::string LogText() const;

  TempDir home;
  AppContext app;
  DialogLaunchers dialogs;
  std::vector<std::string> opened;
  ScriptedServer quiet;

 private:
  MainFrame* frame_ = nullptr;
  wxWeakRef<MainFrame> frameAlive_;
};

}  // namespace qvn::test
