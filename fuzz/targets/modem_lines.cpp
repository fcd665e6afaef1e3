// What a modem sends in command mode (result codes, RING, caller-id lines,
// echo, noise) through the modem link's line reader, result parser and the
// table of call states, with the remote-hang-up watch of data mode beside.
//
// Input: the call phase (byte modulo 5), a read size (byte modulo 64, plus
// 1), then the modem's bytes, handed over in reads of that size.
//
// Properties:
//   - every line is at most the line limit, holds no CR, LF or other
//     control byte, and the lines are the same however the bytes are split;
//   - parsed values are bounded by their line; the texts built from them
//     (reasons, caller info) are bounded;
//   - the bytes after a CONNECT line are exactly the input after that line
//     (minus the line's own LF), so no data is lost or made up;
//   - the hang-up watch sees a standalone "NO CARRIER" line exactly when one
//     is in the input, however the bytes are split.

#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/link/modem_call_state.h"
#include "ssh/link/modem_commands.h"
#include "ssh/link/modem_result.h"

using namespace qvn;

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool HasStandaloneNoCarrier(const std::string& s) {
  const std::string word = "NO CARRIER";
  for (size_t i = 0; i + word.size() + 1 < s.size(); ++i) {
    if (IsLineEnd(s[i]) && s.compare(i + 1, word.size(), word) == 0 && IsLineEnd(s[i + 1 + word.size()])) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> AllLines(const std::string& bytes) {
  ModemLineReader reader;
  std::vector<std::string> lines;
  const char* p = bytes.data();
  size_t n = bytes.size();
  std::string line;
  while (reader.Next(p, n, line)) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  CallPhase phase = static_cast<CallPhase>(input.TakeByte() % 5);
  size_t readSize = size_t(input.TakeByte() % 64) + 1;
  std::string modem = input.TakeRestAsString();

  ModemInput lines;
  CarrierLossScanner scanner;
  std::vector<std::string> seen;
  bool lost = false;
  size_t fed = 0;
  bool connected = false;
  while (fed < modem.size() && !connected) {
    size_t n = std::min(readSize, modem.size() - fed);
    lines.Add(modem.data() + fed, n);
    lost = scanner.Feed(modem.data() + fed, n) || lost;
    fed += n;
    std::string line;
    while (!connected && lines.NextLine(line)) {
      FUZZ_CHECK(line.size() <= kModemLineLimit && !line.empty());
      for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      seen.push_back(line);

      ModemResult result = ParseModemResult(line);
      FUZZ_CHECK(result.value.size() <= line.size());
      LineMessage message = TranslateModemResult(result, phase);
      if (message.event == LineEvent::kDisconnected) {
        std::string reason = DisconnectReasonText(message.value);
        FUZZ_CHECK(!reason.empty() && reason.size() < 40);
      }
      if (message.event == LineEvent::kCallerInfo) {
        FUZZ_CHECK(message.text.size() <= kModemLineLimit);
        std::string info = FormatCallerInfo(message.text, message.text, true);
        FUZZ_CHECK(info.size() <= 2 * kModemLineLimit + 16);
      }
      if (result.kind == ModemResultKind::kConnect) {
        // What follows the CONNECT line is the call's first data.
        connected = true;
        bool lineFeedOwed = false;
        std::string rest = lines.TakeRest(&lineFeedOwed);
        FUZZ_CHECK(rest.size() < fed);
        size_t start = fed - rest.size();
        FUZZ_CHECK(modem.compare(start, rest.size(), rest) == 0);
        // The data starts right after the line's end; a LF that ends a CR
        // line is the line's, never data.
        FUZZ_CHECK(IsLineEnd(modem[start - 1]));
        if (modem[start - 1] == '\r') FUZZ_CHECK(rest.empty() || rest[0] != '\n');
        FUZZ_CHECK(lineFeedOwed == (rest.empty() && modem[start - 1] == '\r'));
      }
    }
  }
  if (!connected) {
    FUZZ_CHECK(seen == AllLines(modem));
    FUZZ_CHECK(lost == HasStandaloneNoCarrier(modem));
  }
  return 0;
}
