#pragma once
// A main-window controller on a fake view, in a home folder of its own,
// with a gateway that accepts and says nothing (so a started session sits
// in its version exchange until the test injects the engine's events from
// threads of its own, the way the engine's threads deliver them).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model/app_context.h"
#include "app/model/main_controller.h"
#include "app/model/session_event_bridge.h"
#include "fake_main_view.h"
#include "peers/scripted_server.h"
#include "peers/session_profile.h"
#include "support/temp_dir.h"

namespace qvn::test {

class ControllerHarness {
 public:
  ControllerHarness();
  ~ControllerHarness();

  // Writes a profile under the home's profiles folder ("name.qvn").
  void WriteProfileFile(const std::string& name, const std::string& xml);
  // A profile for the quiet gateway with a user and these mappings.
  void WriteQuietProfile(const std::string& name, const std::vector<ProfileMapping>& mappings,
                         const std::string& user = "me", const std::string& bindIp = "127.0.0.1");
  // Puts the text into the profile box and presses Start.
  void Start(const std::string& text);
  // Start of a profile for the quiet gateway, then until its session
  // thread has connected and waits for the gateway's first line (it sends
  // nothing more from then on).
  bool StartQuiet(const std::string& text);

  // Drains the bridge until the condition holds (false after the time).
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
  void Pump() { bridge->Drain(); }
  // An engine event from a thread of its own, as the engine sends or posts
  // it; returns once it was delivered (and, if sent, answered).
  void Inject(int32_t code, intptr_t data);
  // The log's lines (without their line ends).
  std::vector<std::string> LogLines() const;
  std::string Utf8(const std::u16string& s) const;

  TempDir home;
  AppContext app;
  FakeMainView view;
  FakeClock clock;
  std::shared_ptr<SessionEventBridge> bridge;
  std::unique_ptr<MainController> controller;
  ScriptedServer quiet;
};

}  // namespace qvn::test
