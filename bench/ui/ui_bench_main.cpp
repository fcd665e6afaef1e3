// qvn-bench-ui: figures of the window controls that must stay responsive
// with much content. Runs on the X server of QVN_UI_DISPLAY (or DISPLAY);
// bench/ui/run.sh gives it an Xvfb of its own.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/ui/ui_bench.h"

namespace qvn::bench {

void PumpEvents() {
  // There must be an active event loop, which main sets up before it runs a benchmark; without one
  // this pointer is null.
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  // The limit keeps a control that posts new events without end from hanging the benchmark.
  for (int i = 0; i < 100000 && loop->Pending(); ++i) loop->Dispatch();
  // Delivers events queued on handlers, which the loop above may not have reached.
  wxTheApp->ProcessPendingEvents();
}

PumpTimes PumpEventsTimed() {
  using Clock = std::chrono::steady_clock;
  PumpTimes times{0, 0};
  auto start = Clock::now();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < 1000000 && loop->Pending(); ++i) {
    auto one = Clock::now();
    loop->Dispatch();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - one).count();
    // Only single dispatches compete for the longest time. The final ProcessPendingEvents counts
    // in the total alone.
    if (ms > times.longestMs) times.longestMs = ms;
  }
  wxTheApp->ProcessPendingEvents();
  times.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return times;
}

}  // namespace qvn::bench

namespace {
class BenchApp : public wxApp {
 public:
  // The base class would parse the command line here. Overriding it leaves the benchmark name in
  // argv for main to read.
  bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
  // The environment must be complete before wxEntryStart, which opens the display.
  if (const char* shared = std::getenv("QVN_UI_DISPLAY")) setenv("DISPLAY", shared, 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "qvn-bench-ui: no X display (run it through bench/ui/run.sh)\n");
    return 2;
  }
  wxInitAllImageHandlers();
  {
    // The scope ends the loop's activation and destroys it before wxWidgets is shut down below.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    // The first argument picks one benchmark, "log" or "tree". Without it both run; any other word
    // runs neither.
    const char* only = argc > 1 ? argv[1] : nullptr;
    if (!only || std::strcmp(only, "log") == 0) qvn::bench::RunLogPanelBench();
    if (!only || std::strcmp(only, "tree") == 0) qvn::bench::RunFolderTreeBench();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
