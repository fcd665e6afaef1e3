#pragma once
// The images of the Login Agent, Options, Known hosts and About dialogs,
// drawn in code: the dialogs' window icon, the About box's icon, the Login
// Agent's tool images and the buttons of the Options dialog's home folder.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/icon.h>

namespace qvn {

// The window icon of the tool dialogs.
wxIcon ToolDialogIcon();
// The About box's icon.
wxIcon AboutIcon();
// 16 by 16 images of the Login Agent's commands 1510 (switch), 1702 (add),
// 1703 (remove selected), 1704 (remove all); empty for other ids.
wxBitmap LoginAgentCommandBitmap(int32_t id);
// 14 by 14 images of the home folder's buttons 760 (browse) and 761 (show).
wxBitmap HomeFolderButtonBitmap(int32_t id);

}  // namespace qvn
