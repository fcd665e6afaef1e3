/*
 * Builds a main window over a temporary home and drives it against a local gateway that holds its
 * connection until stopped. The constructor prepares only settings and dialog slots; the window is
 * created by Open, which must come before StartQuiet, Inject or LogText, since they reach through
 * the frame. StartQuiet also relies on the profile that WriteQuietProfile saves.
 */
#include "window_fixture.h"

#include "app/model/main_commands.h"
#include "platform/file_system.h"
#include "ui_support/ui_test.h"

namespace qvn::test {

WindowFixture::WindowFixture(bool withDialogs, const std::string& layout)
    : quiet([](ScriptedConnection& c) { c.HoldUntilStopped(); }) {
  app.settings.userFolders.home = home.path();
  app.settings.userFolders.configHome = home.file(".config");
  app.settings.userFolders.programFolder = home.path();
  app.settings.SetHomeFolder(WidePath(home.path()).c_str());
  app.LoadOptions(nullptr);
  if (!layout.empty()) home.write("Quorvane/layout.inx", layout);
  // The slots are then left for the test to fill before Open, which hands them to the frame.
  if (!withDialogs) return;
  dialogs.addressBook = [this](wxWindow*, AppContext&, IKwWideString&) {
    opened.push_back("address book");
    return 2;
  };
  dialogs.loginAgent = [this](wxWindow*, AppContext&) { opened.push_back("login agent"); };
  dialogs.knownHosts = [this](wxWindow*, const char16_t*, bool) { opened.push_back("known hosts"); };
  dialogs.options = [this](wxWindow*, AppContext&, IKwWideString&) {
    opened.push_back("options");
    return 2;
  };
  dialogs.about = [this](wxWindow*) { opened.push_back("about"); };
}

WindowFixture::~WindowFixture() {
  // The weak reference turns null once the frame is gone, so a window already closed is not
  // destroyed again. wxWidgets defers deleting a top-level window, hence the pump while the
  // members still exist.
  if (frameAlive_) {
    frameAlive_->Destroy();
    uitest::Pump(50);
  }
}

void WindowFixture::Open(const std::u16string& startupProfile) {
  frame_ = new MainFrame(app, dialogs, startupProfile);
  frameAlive_ = frame_;
  frame_->Show();
  uitest::PumpUntil([&] { return frame_->IsShownOnScreen(); }, 5000);
  uitest::Pump(100);
}

void WindowFixture::WriteQuietProfile(const std::vector<ProfileMapping>& mappings) {
  std::string ports;
  for (const ProfileMapping& m : mappings) {
    // An empty destination leaves out DestAddr altogether.
    ports += "<Port Type=\"" + std::to_string(m.type) + "\" Local=\"" + std::to_string(m.local) + "\"" +
             (m.destination.empty() ? std::string() : " DestAddr=\"" + m.destination + "\"") + "/>";
  }
  home.write("Quorvane/session.profiles/q.qvn",
             "<QuorvaneProfile><Local BindIP=\"127.0.0.1\"><PortMap UseServerPresetPorts=\"0\">" + ports +
                 "</PortMap></Local><Remote Address=\"me@127.0.0.1:" + std::to_string(quiet.port()) +
                 "\"><SSH/></Remote></QuorvaneProfile>");
}

bool WindowFixture::StartQuiet() {
  controller().OnRecentTextChanged(u"q");
  controller().OnStart();
  return uitest::PumpUntil(
      [&] { return LogText().find("Connected to 127.0.0.1.") != std::string::npos; }, 20000);
}

void WindowFixture::Inject(int32_t code, intptr_t data) {
  IKwConnectionParams* params = &controller().session()->settings.connectionParams;
  std::atomic<bool> done{false};
  // Needs a live session. Notify runs on its own thread while this one keeps pumping events, so a
  // handler that waits for the UI can finish; joining straight away would block it.
  std::thread engine([&] {
    params->Notify(code, data);
    done.store(true);
  });
  uitest::PumpUntil([&] { return done.load(); }, 20000);
  engine.join();
  uitest::Pump(30);
}

std::string WindowFixture::LogText() const { return NativePath(frame_->controller()->log().Text().c_str()); }

}  // namespace qvn::test
