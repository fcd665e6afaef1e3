// The program's entry point: build/app/quorvane [PROFILE].

#include <wx/app.h>

#include "app/quorvane_app.h"
#include "app/termination_watch.h"

wxIMPLEMENT_APP_NO_MAIN(qvn::QuorvaneApp);

int main(int argc, char** argv) {
  // Before any thread exists, so the termination watch alone takes them.
  qvn::BlockTerminationSignals();
  return wxEntry(argc, argv);
}
