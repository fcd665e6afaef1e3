#pragma once
// The main window's images, drawn in code: the window icon, the tray icons
// (not connected, connected), the task-panel group icons, the tool strip's
// command images and the port list's row images.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

namespace qvn {

// The image of an icon or command id at the given size (square); an empty
// bitmap for an id without one.
wxBitmap AppBitmap(int32_t id, int size = 16);
wxIcon AppIcon(int32_t id, int size = 16);
// The window icon at the sizes a desktop asks for.
wxIconBundle WindowIcons();
// The port list's images: 0 listening, 1 failed.
wxBitmap PortRowBitmap(int32_t image, int size = 16);

}  // namespace qvn
