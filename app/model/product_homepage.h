#pragma once
// The address "Visit Product Homepage" opens: a per-user setting (in the
// store of platform/registry_store.h, under the program's key) whose
// default is the product's own page.

#include <string>

#include "platform/user_folders.h"

namespace qvn {

inline constexpr char16_t kDefaultProductHomepage[] = u"https://www.varnel.com/quorvane/";
inline constexpr char16_t kProductHomepageValue[] = u"ProductHomepage";

// The setting when the user's store holds a non-empty text, else the
// default.
std::u16string GetProductHomepage(const UserFolders& folders);

}  // namespace qvn
