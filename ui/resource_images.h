#pragma once
// The embedded images (res/image_table.h) as wx bitmaps and icons. The PNG
// handler must be registered (wxInitAllImageHandlers or wxPNGHandler) first.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

namespace qvn {

// An empty (not Ok) result for an id without an image.
wxImage LoadImageResource(uint32_t id);
wxBitmap LoadBitmapResource(uint32_t id);
wxIcon LoadIconResource(uint32_t id);

}  // namespace qvn
