#pragma once
// The element and attribute names the XML reader can give. The writer puts
// names out as they are, so it writes only these: any other name would read
// back as another one, or as none (a nameless element is passed over, a
// name with a blank is cut at it, a "/" at the end of an element's name
// makes its tag self-closing), and a save would change the tree it stores.

namespace qvn {

// Not empty, no unit up to the blank, no ">", not starting with "!", "?"
// or "/", not ending in "/" or "?", and no unpaired surrogate.
bool IsReadableElementName(const char16_t* name);

// Not empty, no "=" or ">", neither starting nor ending with a unit up to
// the blank (inside the name they stay), and no unpaired surrogate.
bool IsReadableAttributeName(const char16_t* name);

}  // namespace qvn
