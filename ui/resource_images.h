#pragma once
// The embedded images (res/image_table.h) as wx bitmaps and icons. The PNG
// handler must be registered (wxInitAllImageHandlers or wxPNGHandler) first.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

namespace qvn {

// An empty (not Ok) result for an id without an image.
wxImage LoadImageResource(uint32_t id);
wxBitmap LoadBitmapResource(uint32_t id);
wxIcon LoadIconResource(uint32_t id);
// A window's icons: the image at the sizes a desktop asks for (16, 32 and
// 48 pixels, scaled from the one stored); empty for an id without one.
wxIconBundle LoadIconBundle(uint32_t id);

}  // namespace qvn
