/*
 * Walks the engine's information text with a single cursor: TakeInfoLine hands back one line and
 * where the next starts, and ReadConnectionDetails feeds that position in again, label then value,
 * until four pairs are read or the position becomes null.
 */
#include "app/model/session_info_lines.h"

#include <cstring>

namespace qvn {

namespace {

bool IsSpanChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' || c == ')';
}

}  // namespace

const char* TakeInfoLine(std::string& out, const char* text) {
  out.clear();
  if (!text) return nullptr;
  const char* end = std::strchr(text, '\n');
  if (!end) {
    out = text;
    return nullptr;
  }
  const char* first = text;
  while (first < end && !IsSpanChar(*first)) ++first;
  // For "> Protocol :" the two scans stop at "P" and just after "l", leaving "Protocol".
  const char* last = end;
  while (last > first && !IsSpanChar(last[-1])) --last;
  if (first == last) return nullptr;
  out.assign(first, size_t(last - first));
  return end + 1;
}

ConnectionDetails ReadConnectionDetails(const char* infoText) {
  ConnectionDetails details;
  const char* rest = infoText;
  std::string label, value;
  for (int pair = 0; pair < 4 && rest; ++pair) {
    rest = TakeInfoLine(label, rest);
    // A label with nothing after it is dropped, while a value on the text's last line still
    // counts.
    if (!rest) break;
    rest = TakeInfoLine(value, rest);
    if (pair == 0) {
      details.protocol = value;
      continue;
    }
    if (!details.algorithms.empty()) details.algorithms += '\n';
    details.algorithms += value + " (" + label + ")";
  }
  return details;
}

}  // namespace qvn
