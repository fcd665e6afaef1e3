#pragma once
// The building blocks of the in-house message box and input dialog: the
// read-only text edit (id 100), the answer edit (id 110), appending a text
// with the line-end rule, and fitting a dialog's height to its text.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/gdicmn.h>

class wxTextCtrl;
class wxWindow;

namespace qvn {

struct IKwMetrics;

inline constexpr int kTextEditId = 100;
inline constexpr int kAnswerEditId = 110;

// The read-only, word-wrapping, vertically scrolling text of a dialog; with
// a sunken border when clientEdge is set (message box), plain otherwise. The
// text control sits in a frame of the window colour, so that its text can
// keep a margin from the edges (a GTK text view has no formatting
// rectangle); PlaceTextEdit places both.
wxTextCtrl* CreateTextEdit(wxWindow* parent, bool clientEdge);
// Moves the edit's frame to rect (in its parent's client coordinates) and
// the text inside it, insetX and insetY from the frame's client edges.
void PlaceTextEdit(wxTextCtrl* edit, const wxRect& rect, int insetX, int insetY);
// The one-line answer edit; masked shows every character hidden. Its height
// is the text height of "yAqUa" (or the toolkit's least height for an entry,
// when that is more) unless one is given.
wxTextCtrl* CreateAnswerEdit(wxWindow* parent, bool masked, int height = 0);

// What the edit holds after text was appended to current: without any "\r\n"
// in it, each "\n" of text is written as "\r\n"; with one, text goes in
// unchanged. A last line that is then not empty gets one space.
std::u16string AppendedEditText(const std::u16string& current, const char16_t* text);

// Appends by that rule, then puts the caret (an empty selection) at the end
// or at 0, and scrolls it into view once the edit has been laid out.
void AppendEditText(wxTextCtrl* edit, const char16_t* text, bool caretAtEnd);

// The height the dialog must take so that its edit shows every line: the
// edit's text area (rectHeight) changes to lineHeight x lines (at least one
// line), the dialog by the same amount, never beyond two thirds of the screen
// height (then the text scrolls). capped tells whether the cap applied.
struct FitHeight {
  int dialogHeight;
  bool capped;
};
FitHeight FitDialogHeight(int dialogHeight, int rectHeight, int lineHeight, int lines, int screenHeight);

// The lines a text takes after word wrap at a width: each paragraph at least
// one line, breaks after blanks and after the punctuation a fingerprint or
// path breaks at, and a piece wider than the line broken between characters
// (as the GTK text view does). extent gives a piece's width.
int CountWrappedLines(const std::u16string& text, int width, const std::function<int(const std::u16string&)>& extent);

// Applies FitDialogHeight to the dialog for its text edit (whose text area is
// its client area less the vertical scroll bar); true when the height was
// capped.
bool FitDialogHeightToText(wxTextCtrl* edit, wxWindow* dialog, const IKwMetrics& metrics);

}  // namespace qvn
