/*
 * Gathers log lines in one string until Take moves it out.
 */
#include "ui/log_buffer.h"

#include <utility>

namespace qvn {

void IKwLogBuffer::AppendLine(const char16_t* line) {
  if (!text_.empty() && text_.back() != u'\n') text_ += u"\r\n";
  if (line) text_ += line;
  text_ += u"\r\n";
}

std::u16string IKwLogBuffer::Take() {
  std::u16string out = std::move(text_);
  // A moved-from string may still hold text.
  text_.clear();
  return out;
}

}  // namespace qvn
