#pragma once
// The connection log's text. It is kept here, whatever the log panel
// shows: a line written while the panel is closed, or while the main
// window is hidden in the notification area, is part of the text the next
// time the panel opens, so no line is ever lost. Lines end in "\r\n".

#include <string>

namespace qvn {

class ConnectionLog {
 public:
  // Appends one line (it may hold line breaks of its own): the text first
  // gets a line end when its last line is not empty, then the line and
  // "\r\n" follow.
  void AppendLine(const std::u16string& line);
  void Clear() { text_.clear(); }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace qvn
