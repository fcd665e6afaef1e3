/*
 * Builds a dialog's text and answer edits, appends text to them and fits the dialog's height to
 * the wrapped text. The read-only edit sits in a panel, which PlaceTextEdit reaches as the edit's
 * parent. For the height, FitDialogHeightToText lends the edit's font measurements to
 * CountWrappedLines and hands the line count to FitDialogHeight; those two and AppendedEditText
 * work on plain values, without a window.
 */
#include "ui/edit_text.h"

#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <type_traits>  // wx/weakref.h uses std::is_base_of without it

#include <wx/weakref.h>

#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

// Returns the inner edit, not the panel around it. The panel carries the border and the window
// colour, so the insets left by PlaceTextEdit look like part of the edit.
wxTextCtrl* CreateTextEdit(wxWindow* parent, bool clientEdge) {
  auto* frame = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            (clientEdge ? wxBORDER_SUNKEN : wxBORDER_NONE) | wxTAB_TRAVERSAL);
  frame->SetBackgroundColour(GetSysColor(COLOR_WINDOW));
  long style = wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP | wxVSCROLL | wxTE_NOHIDESEL | wxBORDER_NONE;
  return new wxTextCtrl(frame, kTextEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
}

// The edit must come from CreateTextEdit: its parent is resized to the rectangle, whatever that
// parent is. Insets of 6 and 4 in a 300 x 100 client area leave the edit 288 x 92.
void PlaceTextEdit(wxTextCtrl* edit, const wxRect& rect, int insetX, int insetY) {
  if (!edit) return;
  wxWindow* frame = edit->GetParent();
  frame->SetSize(rect);
  wxSize client = frame->GetClientSize();
  edit->SetSize(insetX, insetY, std::max(client.x - 2 * insetX, 1), std::max(client.y - 2 * insetY, 1));
}

wxTextCtrl* CreateAnswerEdit(wxWindow* parent, bool masked, int height) {
  long style = wxTE_PROCESS_ENTER | (masked ? wxTE_PASSWORD : 0);
  auto* edit = new wxTextCtrl(parent, kAnswerEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
  if (height <= 0) {
    int textHeight = 0;
    edit->GetTextExtent("yAqUa", nullptr, &textHeight);
    // A GTK entry draws its frame and padding around the text; smaller than
    // its best height it would cut the text.
    height = std::max(textHeight, edit->GetBestSize().y);
  }
  edit->SetSize(wxSize(edit->GetSize().x, height));
  return edit;
}

std::u16string AppendedEditText(const std::u16string& current, const char16_t* text) {
  std::u16string out = current;
  std::u16string in = text ? text : u"";
  // One "\r\n" anywhere marks the whole text as converted already, and lone "\n" in it then stay
  // as they are.
  if (in.find(u"\r\n") == std::u16string::npos) {
    for (char16_t c : in) {
      if (c == u'\n') {
        out += u"\r\n";
      } else {
        out.push_back(c);
      }
    }
  } else {
    out += in;
  }
  // A last line that is not empty gets a blank, so the next text does not run into it: "a\nb"
  // becomes "a\r\nb ", while "a\n" gets none after its line end.
  size_t lineStart = out.find_last_of(u'\n');
  lineStart = lineStart == std::u16string::npos ? 0 : lineStart + 1;
  if (lineStart < out.size()) out.push_back(u' ');
  return out;
}

void AppendEditText(wxTextCtrl* edit, const char16_t* text, bool caretAtEnd) {
  if (!edit) return;
  std::u16string current = ToU16String(edit->GetValue());
  std::u16string next = AppendedEditText(current, text);
  // AppendedEditText keeps the current text unchanged at the front, so the tail past its length is
  // exactly what is new.
  edit->AppendText(ToWxString(next.c_str() + current.size(), static_cast<int32_t>(next.size() - current.size())));
  // The caret goes in once the edit is laid out, as a posted message would.
  wxWeakRef<wxTextCtrl> weak(edit);
  // Runs now and again from the event loop, by which time the edit may be destroyed; the weak
  // reference turns the late call into nothing.
  auto place = [weak, caretAtEnd] {
    if (!weak) return;
    long at = caretAtEnd ? weak->GetLastPosition() : 0;
    weak->SetSelection(at, at);
    weak->ShowPosition(at);
  };
  place();
  if (wxTheApp) wxTheApp->CallAfter(place);
}

// With a dialog of 200, a text area of 60 and 15 per line, 6 lines need 90 and give 230. On a 768
// screen the cap is 512, so 30 lines, asking for 590, give 512 and true. An exact fit returns
// before the cap is looked at.
FitHeight FitDialogHeight(int dialogHeight, int rectHeight, int lineHeight, int lines, int screenHeight) {
  int needed = lineHeight * std::max(lines, 1);
  if (needed == rectHeight) return {dialogHeight, false};
  int height = dialogHeight + (needed - rectHeight);
  int cap = screenHeight * 2 / 3;
  if (height > cap) return {cap, true};
  return {height, false};
}

namespace {

// Where a line may break: after a blank, and after the punctuation that long
// words (fingerprints, paths, addresses) break at.
bool BreaksAfter(char16_t c) {
  return c == u' ' || c == u'\t' || c == u':' || c == u'-' || c == u'/' || c == u',' || c == u';';
}

}  // namespace

// Fills lines greedily with pieces that end at a break character. At 10 pixels per character and
// width 50, "ab cd-efgh" has pieces of 30, 30 and 40 and takes three lines. Empty text counts as
// one line, and a final line end adds an empty one.
int CountWrappedLines(const std::u16string& text, int width, const std::function<int(const std::u16string&)>& extent) {
  width = std::max(width, 1);
  int lines = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    std::u16string paragraph = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    paragraph.erase(std::remove(paragraph.begin(), paragraph.end(), u'\r'), paragraph.end());
    ++lines;
    int used = 0;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t j = i;
      while (j < paragraph.size() && !BreaksAfter(paragraph[j])) ++j;
      // The break character stays with the piece before it; this also moves on when the piece is
      // that character alone, so the loop ends.
      if (j < paragraph.size()) ++j;
      std::u16string piece = paragraph.substr(i, j - i);
      int w = extent(piece);
      if (used > 0 && used + w > width) {
        ++lines;
        used = 0;
      }
      if (w > width) {
        // Wider than a line: broken between characters.
        for (char16_t c : piece) {
          int cw = extent(std::u16string(1, c));
          // The check on used keeps a character wider than the whole line from adding an empty
          // line before it.
          if (used > 0 && used + cw > width) {
            ++lines;
            used = 0;
          }
          used += cw;
        }
      } else {
        used += w;
      }
      i = j;
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool FitDialogHeightToText(wxTextCtrl* edit, wxWindow* dialog, const IKwMetrics& metrics) {
  if (!edit || !dialog) return false;
  int lineHeight = 0;
  edit->GetTextExtent("yAqUa", nullptr, &lineHeight);
  wxSize client = edit->GetClientSize();
  // The text view wraps short of its own width: its scroll bar and caret.
  int width = client.x - metrics.cxVScroll - 4;
  int lines = CountWrappedLines(ToU16String(edit->GetValue()), width, [edit](const std::u16string& piece) {
    int w = 0;
    edit->GetTextExtent(ToWxString(piece), &w, nullptr);
    return w;
  });
  // The edit's client height stands for the present text area, so the dialog changes by just the
  // height the text lacks or has to spare. The edit itself is not resized here.
  FitHeight fit = FitDialogHeight(dialog->GetSize().y, client.y, lineHeight, lines, metrics.cyScreen);
  if (fit.dialogHeight != dialog->GetSize().y) dialog->SetSize(wxSize(dialog->GetSize().x, fit.dialogHeight));
  return fit.capped;
}

}  // namespace qvn
