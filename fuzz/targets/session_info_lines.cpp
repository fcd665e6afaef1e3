// The session-information text, which carries the server's version line
// (outside input), read as label and value lines: every line taken is a
// piece of the text, the rest always lies inside it, and the
// connection-details texts are built from nothing else.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/model/session_info_lines.h"
#include "fuzz/support/fuzz_check.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, std::strlen(text.c_str()));  // the engine's texts end at their first 0
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  std::string line;
  size_t lines = 0;
  for (const char* rest = begin; rest;) {
    const char* next = TakeInfoLine(line, rest);
    FUZZ_CHECK(line.size() <= size_t(end - rest));
    FUZZ_CHECK(text.find(line) != std::string::npos);
    FUZZ_CHECK(!next || (next > rest && next <= end));
    rest = next;
    FUZZ_CHECK(++lines <= text.size() + 1);
  }
  ConnectionDetails d = ReadConnectionDetails(begin);
  FUZZ_CHECK(d.protocol.size() <= text.size());
  FUZZ_CHECK(d.algorithms.size() <= text.size() + 3 * 4);
  return 0;
}
