// How the main window keeps up with a chatty session: a session whose
// engine sends N log lines (sent events, each waiting for the window, as
// the engine's do) while a 10 ms timer measures the gaps between event-loop
// turns. Prints the longest gap, the total time and the lines per second.
//
//   qvn-bench-window-log [LINES]        (needs DISPLAY; bench/window_run.sh
//                                        runs it on an Xvfb of its own)

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "app/dialog_launchers.h"
#include "app/main_frame.h"
#include "app/model/app_context.h"
#include "platform/file_system.h"
#include "ssh/session/session_callback.h"
#include "ui/ui_platform_hooks.h"

using namespace qvn;
using Clock = std::chrono::steady_clock;

namespace {

// A gateway that accepts and says nothing: the session waits in its
// version exchange while the bench speaks for its engine.
class QuietGateway {
 public:
  QuietGateway() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~QuietGateway() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Pump() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  while (loop->Pending()) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  loop->ProcessIdle();
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  InstallUiPlatformHooks();
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);

  const std::string home = std::filesystem::temp_directory_path() / ("qvn-bench-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(home + "/Quorvane/session.profiles");
  QuietGateway gateway;
  std::ofstream(home + "/Quorvane/session.profiles/q.qvn")
      << "<QuorvaneProfile><Local><PortMap/></Local><Remote Address=\"me@127.0.0.1:" << gateway.port()
      << "\"><SSH/></Remote></QuorvaneProfile>";
  int status = 0;
  {
    AppContext app;
    app.settings.userFolders.home = home;
    app.settings.userFolders.configHome = home + "/.config";
    app.settings.SetHomeFolder(WidePath(home).c_str());
    app.LoadOptions(nullptr);
    auto* frame = new MainFrame(app, DialogLaunchers(), u"");
    frame->Show();
    for (auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) Pump();
    MainController& c = *frame->controller();
    c.OnRecentTextChanged(u"q");
    c.OnStart();
    auto connected = [&] {
      return std::u16string_view(c.log().Text()).find(u"Connected to 127.0.0.1.") != std::u16string_view::npos;
    };
    for (auto end = Clock::now() + std::chrono::seconds(20); !connected() && Clock::now() < end;) Pump();
    if (!connected()) {
      std::fprintf(stderr, "the session did not connect\n");
      status = 1;
    } else {
      IKwConnectionParams* params = &c.session()->settings.connectionParams;
      std::atomic<bool> done{false};
      const auto start = Clock::now();
      std::thread engine([&] {
        char line[96];
        for (int i = 0; i < lines; ++i) {
          std::snprintf(line, sizeof line, "log line %d of a chatty session, as long as a real one", i);
          params->Notify(kEventLogText, reinterpret_cast<intptr_t>(line));
        }
        done.store(true);
      });
      // The event loop's pulse: a 10 ms timer; the longest gap between its ticks.
      auto last = Clock::now();
      Clock::duration longest{};
      wxTimer pulse;
      pulse.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
      });
      pulse.Start(10);
      while (!done.load()) Pump();
      const auto total = Clock::now() - start;
      engine.join();
      pulse.Stop();
      using ms = std::chrono::duration<double, std::milli>;
      std::printf("log lines: %d, total %.0f ms, %.0f lines/s, longest event-loop gap %.1f ms\n", lines,
                  ms(total).count(), lines / (ms(total).count() / 1000.0), ms(longest).count());
    }
    frame->Destroy();
    for (auto end = Clock::now() + std::chrono::milliseconds(300); Clock::now() < end;) Pump();
  }
  RemoveUiPlatformHooks();
  wxEntryCleanup();
  std::filesystem::remove_all(home);
  return status;
}
