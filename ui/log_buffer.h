#pragma once
// The connection log's text while the log panel is closed: one line per
// AppendLine, "\r\n" after each. It grows by doubling (not exactly, as the
// program's text records do), so the 100 000th line costs what the first
// did.

#include <string>

namespace qvn {

class IKwLogBuffer {
 public:
  // A text that does not end in a line feed gets "\r\n" first, so that no
  // two lines are ever joined; then the line and "\r\n".
  void AppendLine(const char16_t* line);
  void Assign(std::u16string text) { text_ = std::move(text); }
  // Hands the text over and leaves the buffer empty.
  std::u16string Take();
  const std::u16string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::u16string text_;
};

}  // namespace qvn
