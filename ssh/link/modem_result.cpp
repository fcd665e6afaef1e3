/*
 * Turns modem bytes into lines, classifies each line by its text, and watches the bytes of a call
 * for the modem's hang-up message. In command mode ModemLineReader::Next yields a line at a time
 * for ParseModemResult, and IsFinalModemResult tells whether that answer ends a command. The
 * reader and CarrierLossScanner carry state from one buffer to the next, so a line may arrive in
 * pieces; both need Reset before unrelated input. The parsing functions keep no state.
 */
#include "ssh/link/modem_result.h"

#include <cstring>

#include "ssh/codec/ascii_name.h"

namespace qvn {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Modems answer in either case.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && EqualsAsciiNoCase(s.substr(0, word.size()), word);
}

// "CONNECT", "CONNECT 33600", "CONNECT 33600/ARQ/V42BIS", "CONNECT/LAPM":
// the rate is the leading number of what follows, 0 when there is none or
// it does not fit.
bool ParseConnect(std::string_view s, uint32_t* rate) {
  if (!StartsWithWord(s, "CONNECT")) return false;
  std::string_view rest = s.substr(7);
  // Only a blank or '/' may follow the word, so "CONNECTED" is no CONNECT.
  if (!rest.empty() && !IsBlank(rest.front()) && rest.front() != '/') return false;
  rest = Trim(rest);
  uint64_t value = 0;
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    value = value * 10 + uint64_t(rest[digits] - '0');
    // Checked at each digit, so the 64-bit value cannot overflow: 4294967295 is kept, while
    // 4294967296 gives rate 0 and still counts as a CONNECT.
    if (value > 0xFFFFFFFFu) return *rate = 0, true;
    ++digits;
  }
  *rate = uint32_t(value);
  return true;
}

// "NAME = JOHN DOE", "NMBR=5551234": the value behind the "=".
bool ParseCallerField(std::string_view s, std::string_view field, std::string* value) {
  if (!StartsWithWord(s, field)) return false;
  // Blanks before the "=" go first, so "NMBR = 5" and "NMBR=5" both start with '=' here, while
  // "NAMES = X" leaves an 'S' and fails.
  std::string_view rest = Trim(s.substr(field.size()));
  if (rest.empty() || rest.front() != '=') return false;
  *value = std::string(Trim(rest.substr(1)));
  return true;
}

struct ResultWord {
  const char* word;
  ModemResultKind kind;
};

// Each entry must equal the whole trimmed line, so "BUSY 1" stays kOther and the order of entries
// does not matter.
constexpr ResultWord kResultWords[] = {
    {"OK", ModemResultKind::kOk},
    {"ERROR", ModemResultKind::kError},
    {"RING", ModemResultKind::kRing},
    {"NO CARRIER", ModemResultKind::kNoCarrier},
    {"BUSY", ModemResultKind::kBusy},
    {"NO DIALTONE", ModemResultKind::kNoDialTone},
    {"NO DIAL TONE", ModemResultKind::kNoDialTone},
    {"NO ANSWER", ModemResultKind::kNoAnswer},
    {"DELAYED", ModemResultKind::kLineUnavailable},
    {"BLACKLISTED", ModemResultKind::kLineUnavailable},
};

constexpr char kNoCarrierLine[] = "NO CARRIER";
constexpr size_t kNoCarrierLength = sizeof(kNoCarrierLine) - 1;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool ModemLineReader::Next(const char*& data, size_t& size, std::string& line) {
  while (size > 0) {
    char c = *data++;
    --size;
    bool afterCr = afterCr_;
    afterCr_ = c == '\r';
    // The LF of a CR LF pair may come in a later call; afterCr_ is already false again here, so
    // lineFeedOwed() stops reporting it.
    if (c == '\n' && afterCr) continue;
    if (IsLineEnd(c)) {
      bool keep = !overlong_ && !partial_.empty();
      if (overlong_) ++discarded_;
      overlong_ = false;
      if (keep) {
        line.swap(partial_);
        partial_.clear();
        return true;
      }
      partial_.clear();
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    if (overlong_) continue;
    // The 256th byte still fits; the 257th drops the line, and the rest is skipped up to its CR or
    // LF.
    if (partial_.size() >= kModemLineLimit) {
      overlong_ = true;
      partial_.clear();
      continue;
    }
    partial_.push_back(c);
  }
  return false;
}

void ModemLineReader::Reset() {
  partial_.clear();
  overlong_ = false;
  afterCr_ = false;
}

ModemResult ParseModemResult(std::string_view line) {
  ModemResult result;
  std::string_view s = Trim(line);
  for (const ResultWord& w : kResultWords) {
    if (EqualsAsciiNoCase(s, w.word)) {
      result.kind = w.kind;
      return result;
    }
  }
  if (ParseConnect(s, &result.rate)) {
    result.kind = ModemResultKind::kConnect;
  } else if (ParseCallerField(s, "NAME", &result.value)) {
    result.kind = ModemResultKind::kCallerName;
  } else if (ParseCallerField(s, "NMBR", &result.value)) {
    result.kind = ModemResultKind::kCallerNumber;
  }
  return result;
}

bool IsFinalModemResult(ModemResultKind kind) {
  switch (kind) {
    case ModemResultKind::kOk:
    case ModemResultKind::kError:
    case ModemResultKind::kConnect:
    case ModemResultKind::kNoCarrier:
    case ModemResultKind::kBusy:
    case ModemResultKind::kNoDialTone:
    case ModemResultKind::kNoAnswer:
    case ModemResultKind::kLineUnavailable:
      return true;
    // RING, caller fields and kOther can come before the real answer, so a waiting command must
    // read on.
    default:
      return false;
  }
}

bool CarrierLossScanner::Feed(const char* data, size_t size) {
  if (seen_) return true;
  // The tail keeps enough of the previous bytes for a line end and a
  // partial "NO CARRIER" that the next bytes may complete.
  std::string window = tail_;
  window.append(data, size);
  // A match takes 12 bytes: line end, ten letters, line end. Adding on the left keeps a short
  // window from wrapping the unsigned size.
  for (size_t i = 0; i + kNoCarrierLength + 1 < window.size(); ++i) {
    // Unlike ParseModemResult, this comparison is case-sensitive.
    if (IsLineEnd(window[i]) && window.compare(i + 1, kNoCarrierLength, kNoCarrierLine) == 0 &&
        IsLineEnd(window[i + 1 + kNoCarrierLength])) {
      seen_ = true;
      tail_.clear();
      return true;
    }
  }
  // Eleven bytes are the longest unfinished match, a line end and all ten letters; with "\r\nNO
  // CAR" kept, a following "RIER\r\n" completes it.
  size_t keep = kNoCarrierLength + 1;
  tail_ = window.size() > keep ? window.substr(window.size() - keep) : window;
  return false;
}

void CarrierLossScanner::Reset() {
  tail_.clear();
  seen_ = false;
}

}  // namespace qvn
