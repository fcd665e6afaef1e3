#include "app/model/connection_log.h"

namespace qvn {

std::u16string ConnectionLog::AppendLine(const std::u16string& line) {
  std::u16string piece;
  if (!text_.empty() && text_.back() != u'\n') piece = u"\r\n";
  piece += line;
  piece += u"\r\n";
  text_ += piece;
  return piece;
}

}  // namespace qvn
