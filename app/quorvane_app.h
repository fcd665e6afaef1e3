#pragma once
// The application object: settles the home folder and the options from the
// command line, shows the main window with the profile to start, and ends
// when the main window is gone.

#include <memory>

#include <wx/app.h>
#include <wx/weakref.h>

namespace qvn {

class AppContext;
class MainFrame;
class TerminationWatch;

class QuorvaneApp : public wxApp {
 public:
  QuorvaneApp();
  ~QuorvaneApp() override;
  bool OnInit() override;
  int OnExit() override;

 private:
  std::unique_ptr<AppContext> context_;
  std::unique_ptr<TerminationWatch> watch_;
  wxWeakRef<MainFrame> frame_;
};

}  // namespace qvn
