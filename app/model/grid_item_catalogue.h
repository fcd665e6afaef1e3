#pragma once
// The catalogue of property-grid items shared by the profile grid and the
// options grid: what an item offers beyond its kind (choices, a password
// mask, its first selection), the rules by which items depend on one
// another, the tie between a key-file item and the user-authentication
// methods, the cryptographic-provider choices, and the default and full
// algorithm lists of the SSH items. It keeps no state; every call works on
// the grid or item it is given.

#include <cstdint>

#include "app/model/grid_item.h"
#include "foundation/string_array.h"
#include "foundation/wide_string.h"

namespace qvn {

// The item callback of the profile and options grid tables: called once for
// every category and item right after it was built.
void InitPropertyGridItem(IKwGridItem* item, int32_t id);

// Applies the rule of id after its item's value changed (or after a file
// was loaded); item is that item, or none to look it up in grid. 1 when a
// rule ran; 0 for an id without a rule, or when there is no such item.
int UpdateDependentItems(IKwGrid* grid, int32_t id, IKwGridItem* item);

struct GridItemVisibility {
  int32_t id;
  bool hidden;
};

// Sets the hidden flag of every listed item that exists, last pair first.
void ShowHideGridItems(int32_t count, IKwGrid* grid, const GridItemVisibility* pairs);

// A key-file item is read-only exactly when the method (a whole entry of
// the methods text, case ignored, blanks not trimmed) is not in use; when
// the flag changes its value becomes "<none>" or "(Not Used)". When the flag
// is already right nothing changes, so a chosen key file survives.
void UpdateKeyFileItemForMethod(IKwGridItem* methods, IKwGridItem* keyFile, const char16_t* method);

// Fills a provider item from provider texts ("name,type"; the name is
// everything before the last ","): "*Built-In" (data 0) first, then each
// provider with a name and a type above 0, in sorted order; the first
// choice becomes current. Sorts providers in place.
void FillCryptoProviderItem(IKwGridItem* item, IKwStringArray& providers);

// For the six SSH list items: the default preference and every name of the
// item's algorithm group, both comma-separated; either output may be
// absent. 2 for those ids; 0, outputs untouched, for every other id.
int GetDefaultAlgorithmList(int32_t id, IKwWideString* defaultText, IKwWideString* fullText);

// The string-table text of id (the empty text for an unknown id).
const char16_t* GridText(uint32_t id);

}  // namespace qvn
