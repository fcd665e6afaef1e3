/*
 * Builds a controller on fakes and a real event bridge, and drives it from the test's thread.
 * Profiles are written as XML below the temporary home, started by name, and connect to a local
 * gateway that holds the connection. Events from other threads reach the controller only while the
 * test drains the bridge, so waiting here means pumping.
 */
#include "controller_harness.h"

#include "platform/file_system.h"

namespace qvn::test {

ControllerHarness::ControllerHarness()
    : bridge(SessionEventBridge::Create()), quiet([](ScriptedConnection& c) { c.HoldUntilStopped(); }) {
  app.settings.userFolders.home = home.path();
  app.settings.userFolders.configHome = home.file(".config");
  app.settings.userFolders.programFolder = home.path();
  // The user folders must be set before this, and the home before the options are loaded from it.
  app.settings.SetHomeFolder(WidePath(home.path()).c_str());
  app.LoadOptions(nullptr);
  controller = std::make_unique<MainController>(app, view, clock, bridge);
}

// Members are destroyed in reverse order, which would take the gateway down before the controller.
// The explicit reset ends the controller while all it refers to still exists.
ControllerHarness::~ControllerHarness() { controller.reset(); }

void ControllerHarness::WriteProfileFile(const std::string& name, const std::string& xml) {
  home.write("Quorvane/session.profiles/" + name + ".qvn", xml);
}

void ControllerHarness::WriteQuietProfile(const std::string& name, const std::vector<ProfileMapping>& mappings,
                                          const std::string& user, const std::string& bindIp) {
  std::string ports;
  for (const ProfileMapping& m : mappings) {
    ports += "<Port Type=\"" + std::to_string(m.type) + "\" Local=\"" + std::to_string(m.local) + "\"" +
             (m.destination.empty() ? std::string() : " DestAddr=\"" + m.destination + "\"") + "/>";
  }
  const std::string address = (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(quiet.port());
  WriteProfileFile(name, "<QuorvaneProfile><Local BindIP=\"" + bindIp + "\"><PortMap UseServerPresetPorts=\"0\">" +
                             ports + "</PortMap></Local><Remote Address=\"" + address +
                             "\"><SSH/></Remote></QuorvaneProfile>");
}

void ControllerHarness::Start(const std::string& text) {
  controller->OnRecentTextChanged(WidePath(text));
  controller->OnStart();
}

bool ControllerHarness::StartQuiet(const std::string& text) {
  Start(text);
  // Without a session there is nothing to wait for, so a refused start fails at once instead of
  // after the timeout.
  return controller->HasSession() && PumpUntil([&] {
           const std::vector<std::string> lines = LogLines();
           return !lines.empty() && lines.back() == "Connected to 127.0.0.1.";
         });
}

bool ControllerHarness::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Drained before the first check, so work already queued counts even with a timeout of zero.
    bridge->Drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    bridge->WaitForWork(20);
  }
}

void ControllerHarness::Inject(int32_t code, intptr_t data) {
  IKwConnectionParams* params = &controller->session()->settings.connectionParams;
  std::atomic<bool> done{false};
  std::thread engine([&] {
    params->Notify(code, data);
    done.store(true);
  });
  // A sent event blocks its thread until this one answers, so joining first would deadlock.
  PumpUntil([&] { return done.load(); });
  engine.join();
  // A posted event does not wait for delivery and may still be queued after the join.
  bridge->Drain();
}

std::vector<std::string> ControllerHarness::LogLines() const {
  std::vector<std::string> lines;
  std::string text = NativePath(controller->log().Text().c_str());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Skips the line end. "a\r\nb\r\n" gives two lines and no empty third; a last line without an
    // end stops the loop here.
    start = end + 2;
  }
  return lines;
}

std::string ControllerHarness::Utf8(const std::u16string& s) const { return NativePath(s.c_str()); }

}  // namespace qvn::test
