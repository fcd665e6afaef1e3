/*
 * Derives what the address book may do from the kind of the selected tree item alone, keeping no
 * state. One function gives the flags for the controls; the other judges a single command by those
 * flags, except that the two New commands test the selection themselves.
 */
#include "app/model/address_book_commands.h"

#include "foundation/file_paths.h"
#include "foundation/wide_string.h"

namespace qvn {

AddressBookCommandStates CommandStatesFor(int32_t selectionKind) {
  AddressBookCommandStates s;
  s.newProfile = s.newFolder = s.refresh = true;
  // The root gets neither: kind 1 leaves only the three flags set above.
  if (selectionKind == kTreeItemFolder || selectionKind == kTreeItemProfile) s.rename = s.remove = true;
  if (selectionKind == kTreeItemProfile) s.start = s.edit = s.clone = s.select = true;
  return s;
}

bool CommandAllowed(int32_t command, int32_t selectionKind) {
  AddressBookCommandStates s = CommandStatesFor(selectionKind);
  switch (command) {
    case kCmdStartProfile:
      return s.start;
    case kCmdNewProfile:
      // New needs a selection to know the folder; nothing selected, nothing made.
      return selectionKind != kTreeItemNone;
    case kCmdEditProfile:
      return s.edit;
    case kCmdRename:
      return s.rename;
    case kCmdCloneProfile:
      return s.clone;
    case kCmdDelete:
      return s.remove;
    case kCmdNewFolder:
      return selectionKind != kTreeItemNone;
    case kCmdRefresh:
    case kCmdFocusTree:
      return true;
    default:
      return false;
  }
}

std::u16string ProfileNameFromTreePath(const char16_t* relativePath) {
  // Only the extension goes and the folders stay: "work/db.qvn" gives "work/db".
  IKwWideString name(relativePath);
  StripProfileExtension(name);
  return std::u16string(name.GetString(), size_t(name.length));
}

}  // namespace qvn
