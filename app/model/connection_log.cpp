/*
 * Builds the log as one growing string, closing each entry with "\r\n".
 */
#include "app/model/connection_log.h"

namespace qvn {

void ConnectionLog::AppendLine(const std::u16string& line) {
  if (!text_.empty() && text_.back() != u'\n') text_ += u"\r\n";
  text_ += line;
  text_ += u"\r\n";
}

}  // namespace qvn
