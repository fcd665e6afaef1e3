/*
 * Tries the text as a path first and then as a name below the profiles folder. A path that exists
 * therefore works even when there is no profiles folder.
 */
#include "app/model/profile_path.h"

#include <algorithm>

#include "foundation/file_paths.h"

namespace qvn {

bool ResolveProfilePath(const CAppSettings& settings, const std::u16string& text, std::u16string& path) {
  if (!text.empty() && IsExistingFile(text.c_str())) {
    path = text;
    return true;
  }
  IKwWideString folder;
  settings.GetFolderPath(folder, kProfilesFolderKind);
  if (text.empty() || folder.IsEmpty()) return false;
  folder.AppendBackslash();
  std::u16string candidate = std::u16string(folder.GetString()) + text + u".qvn";
  // The spelling as typed wins. Only when it finds nothing is "Office\Gateway1" tried as
  // "Office/Gateway1", on systems where the backslash is an ordinary character in a name.
  if (!IsExistingFile(candidate.c_str()) && text.find(u'\\') != std::u16string::npos) {
    std::u16string slashed = text;
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    candidate = std::u16string(folder.GetString()) + slashed + u".qvn";
  }
  path = IsExistingFile(candidate.c_str()) ? candidate : text;
  return true;
}

}  // namespace qvn
