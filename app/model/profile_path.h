#pragma once
// The file that a profile text names: the text of the profile box is
// either the path of an existing file or a profile name relative to the
// profiles folder without ".qvn" ("Office/Gateway1"; a name written on
// Windows with "\" is found too).

#include <string>

#include "foundation/app_settings.h"

namespace qvn {

// False for an empty text, or when there is no profiles folder. Otherwise
// path is the existing file the text names, or the text itself when it
// names none (Start then reports the missing file).
bool ResolveProfilePath(const CAppSettings& settings, const std::u16string& text, std::u16string& path);

}  // namespace qvn
