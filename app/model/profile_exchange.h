#pragma once
// Moving a session profile between its XML tree (root "QuorvaneProfile")
// and the profile editor's grid. Loading reads what the session reader
// reads, so that what the user sees is what Start will use; saving writes
// what the grid shows into the tree, creating the elements it needs and
// leaving every element and attribute it does not know as it was. No value
// is checked: the session reader is the strict side.

#include "app/model/grid_item.h"
#include "foundation/xml_node.h"

namespace qvn {

// Loads the grid from the tree below root (defaults where elements are
// missing, also for no root) or stores the grid into it. Gives the
// Local/PortMap element (none when there is no Local element).
IKwXmlNode* ExchangeProfileSettings(IKwGrid& grid, IKwXmlNode* root, bool save);

// The SSH element's algorithm lists and key files.
void ExchangeSshSettings(IKwXmlNode* ssh, IKwGrid& grid, bool save);

// The AutoLogin element: user ID and stored password.
void ExchangeAutoLogin(IKwXmlNode* autoLogin, IKwGrid& grid, bool save);

}  // namespace qvn
