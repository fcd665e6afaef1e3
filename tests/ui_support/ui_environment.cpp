// Starts wx once per test process (see ui_test.h), on the run's shared Xvfb
// or on one of the process's own.

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "support/temp_dir.h"
#include "ui/ui_platform_hooks.h"
#include "ui_support/ui_test.h"
#include "ui_support/xvfb_server.h"

namespace qvn::uitest {
namespace {

class UiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // A failed wx assertion fails the case instead of opening a dialog.
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                       const wxChar* msg) override {
    ADD_FAILURE() << "wx assertion: " << wxString(cond) << " " << wxString(msg) << " in " << wxString(func)
                  << " at " << wxString(file) << ":" << line;
  }
};

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The toolkit's own files (recently used files, caches, settings) go to
    // a folder of this process, never to the user's home.
    desktop_ = std::make_unique<test::TempDir>();
    for (const char* dir : {"config", "data", "cache", "runtime"}) {
      std::string path = desktop_->path() + "/" + dir;
      mkdir(path.c_str(), 0700);
    }
    setenv("XDG_CONFIG_HOME", (desktop_->path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (desktop_->path() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (desktop_->path() + "/cache").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", (desktop_->path() + "/runtime").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    const char* shared = std::getenv("QVN_UI_DISPLAY");
    if (shared && *shared) {
      setenv("DISPLAY", shared, 1);
    } else {
      std::string error;
      own_ = std::make_unique<XvfbServer>();
      ASSERT_TRUE(own_->Start(&error)) << error;
      setenv("DISPLAY", own_->display().c_str(), 1);
    }
    wxApp::SetInstance(new UiTestApp);
    static char name[] = "qvn_ui_test";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx could not start on display " << std::getenv("DISPLAY");
    started_ = true;
    ASSERT_TRUE(wxTheApp->CallOnInit());
    wxInitAllImageHandlers();
    InstallUiPlatformHooks();
  }

  void TearDown() override {
    if (started_) {
      RemoveUiPlatformHooks();
      // Windows a case left behind go before the toolkit does.
      std::vector<wxWindow*> left(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
      for (wxWindow* w : left) w->Destroy();
      Pump(20);
      wxTheApp->OnExit();
      wxEntryCleanup();
    }
    own_.reset();
    desktop_.reset();
  }

 private:
  std::unique_ptr<XvfbServer> own_;
  std::unique_ptr<test::TempDir> desktop_;
  bool started_ = false;
};

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace
}  // namespace qvn::uitest
