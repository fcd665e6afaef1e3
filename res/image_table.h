#pragma once
// The program's images (PNG files of its own drawing under res/images,
// embedded at build time), found by resource id.

#include <cstddef>
#include <cstdint>

namespace qvn {

struct ImageResource {
  uint32_t id;
  const unsigned char* data;  // the PNG file
  size_t size;
};

// Sorted by id.
extern const ImageResource kImageResources[];
extern const size_t kImageResourceCount;

// The image with that id, or an empty pointer.
const ImageResource* FindImageResource(uint32_t id);

}  // namespace qvn
