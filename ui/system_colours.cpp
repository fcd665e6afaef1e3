/*
 * Translates Windows colour numbers into the toolkit's theme colours, asking the theme afresh at
 * each call so that nothing is cached here.
 */
#include "ui/system_colours.h"

#include <wx/settings.h>

namespace qvn {

// COLOR_3DSHADOW and COLOR_3DHIGHLIGHT have the same numbers as COLOR_BTNSHADOW and
// COLOR_BTNHIGHLIGHT, so those cases serve both names; separate labels for them would be duplicate
// cases and would not compile.
wxColour GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOWTEXT: return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    case COLOR_HIGHLIGHT: return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    case COLOR_HIGHLIGHTTEXT: return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    case COLOR_BTNFACE: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    case COLOR_BTNSHADOW: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    case COLOR_GRAYTEXT: return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    case COLOR_BTNTEXT: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    case COLOR_BTNHIGHLIGHT: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    case COLOR_3DDKSHADOW: return wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    case COLOR_3DLIGHT: return wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    case COLOR_INFOTEXT: return wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    case COLOR_INFOBK: return wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    case COLOR_WINDOW:
    default: return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  }
}

}  // namespace qvn
