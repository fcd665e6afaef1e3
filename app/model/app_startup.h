#pragma once
// Start-up and a new home folder: how the command line settles the home
// folder and names the profile to start, and how the home folder that the
// Options dialog saved under takes effect.

#include "app/model/app_context.h"
#include "foundation/wide_string.h"

namespace qvn {

// A profile text "scheme://  name" (as a link hands it over) becomes
// "name": everything up to and including the first "://" and the blanks
// after it go. A text without "://" stays as it is.
void StripSchemePrefix(IKwWideString& profile);

// Settles the home folder from the first command-line argument (none: the
// stored home, the documents folder or the program's folder), loads its
// options and gives the profile to start (empty: none). A full profile
// path inside some home's profiles folder makes that the home, stores it
// for later starts and gives the profile's name relative to that folder.
void ProcessStartupArguments(AppContext& app, const char16_t* argument, IKwWideString& profile);

// Takes the home folder that the Options dialog saved its options under:
// the options of that folder are loaded, and it is stored for the next
// start when it differs from the current one (compared exactly: two names
// that differ only in case are two folders here). False when the folder
// cannot be used (it vanished since the dialog checked it): the home
// folder and the options stay as they were, nothing is stored, and the
// caller shows "Invalid home folder path.".
bool ApplyHomeFolderChange(AppContext& app, const char16_t* newHome, void* owner);

}  // namespace qvn
