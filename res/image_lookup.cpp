/*
 * Finds an embedded image by binary search in the id-sorted table; a missing id lands on the next
 * larger row, hence the final equality check.
 */
#include <algorithm>

#include "res/image_table.h"

namespace qvn {

const ImageResource* FindImageResource(uint32_t id) {
  const ImageResource* end = kImageResources + kImageResourceCount;
  const ImageResource* it = std::lower_bound(kImageResources, end, id,
                                             [](const ImageResource& row, uint32_t key) { return row.id < key; });
  return it != end && it->id == id ? it : nullptr;
}

}  // namespace qvn
