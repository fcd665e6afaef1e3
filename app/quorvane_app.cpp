/*
 * Starts the application in a fixed order: hooks, context, main frame, then the termination watch.
 * The frame works on the context, which therefore has to exist first. A termination request is
 * passed to the main loop and ends the frame only if it still exists.
 */
#include "app/quorvane_app.h"

#include <wx/image.h>

#include "app/dialog_launchers.h"
#include "app/main_frame.h"
#include "app/model/app_context.h"
#include "app/model/app_startup.h"
#include "app/termination_watch.h"
#include "ui/ui_platform_hooks.h"
#include "ui/wx_text.h"

namespace qvn {

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
QuorvaneApp::QuorvaneApp() = default;
QuorvaneApp::~QuorvaneApp() = default;

bool QuorvaneApp::OnInit() {
  wxInitAllImageHandlers();
  InstallUiPlatformHooks();
  context_ = std::make_unique<AppContext>();
  // Only the first argument counts; it may also settle the home folder.
  IKwWideString profile;
  const std::u16string argument = argc > 1 ? ToU16String(argv[1]) : std::u16string();
  ProcessStartupArguments(*context_, argument.c_str(), profile);
  auto* frame = new MainFrame(*context_, GetDialogLaunchers(), profile.GetString());
  frame_ = frame;
  SetTopWindow(frame);
  frame->Show();
  watch_ = std::make_unique<TerminationWatch>([this] {
    CallAfter([this] {
      if (frame_) frame_->EndOnRequest();
    });
  });
  return true;
}

int QuorvaneApp::OnExit() {
  watch_.reset();
  RemoveUiPlatformHooks();
  context_.reset();
  return wxApp::OnExit();
}

}  // namespace qvn
