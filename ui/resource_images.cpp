/*
 * Decodes embedded PNG data into a wxImage and derives bitmaps, icons and icon bundles from it. A
 * failure at the first step, be it an unknown id or data that does not decode, passes down the
 * chain as an empty object, so callers test the result with IsOk.
 */
#include "ui/resource_images.h"

#include <wx/mstream.h>

#include "res/image_table.h"

namespace qvn {

wxImage LoadImageResource(uint32_t id) {
  const ImageResource* resource = FindImageResource(id);
  if (!resource) return wxImage();
  wxMemoryInputStream stream(resource->data, resource->size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
  return image;
}

wxBitmap LoadBitmapResource(uint32_t id) {
  wxImage image = LoadImageResource(id);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIcon LoadIconResource(uint32_t id) {
  wxBitmap bitmap = LoadBitmapResource(id);
  wxIcon icon;
  if (bitmap.IsOk()) icon.CopyFromBitmap(bitmap);
  return icon;
}

wxIconBundle LoadIconBundle(uint32_t id) {
  wxIconBundle bundle;
  wxImage image = LoadImageResource(id);
  if (!image.IsOk()) return bundle;
  // Each size is scaled from the stored image, not from the previous size, so losses do not add
  // up. The result is square even if the source is not.
  for (int size : {16, 32, 48}) {
    wxImage sized = image.GetWidth() == size && image.GetHeight() == size
                        ? image
                        : image.Scale(size, size, wxIMAGE_QUALITY_HIGH);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(sized));
    bundle.AddIcon(icon);
  }
  return bundle;
}

}  // namespace qvn
