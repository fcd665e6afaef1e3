#pragma once
// What a Hayes modem says in command mode, line by line: result codes
// ("OK", "CONNECT 33600", "BUSY", ...), "RING", caller-id lines
// ("NMBR = 5551234", "NAME = JOHN DOE"), and whatever else it chatters
// (command echo, progress texts), which is kept as kOther.
//
// Everything here is bounded: a line holds at most kModemLineLimit bytes,
// and a longer one is thrown away whole, so a device that never ends a line
// cannot grow a buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvn {

inline constexpr size_t kModemLineLimit = 256;

// Splits modem output into lines. CR and LF end a line (empty lines are
// skipped, so CR LF pairs need no care); NUL, other control bytes and DEL
// are dropped, as modems send them as line noise.
class ModemLineReader {
 public:
  // Takes bytes from the front of [data, data + size) until a line is
  // complete: true with the line, data and size moved past its end (the
  // caller goes on with the rest, which may be data after a CONNECT); false
  // when all bytes were taken and no line is complete yet.
  bool Next(const char*& data, size_t& size, std::string& line);
  // Forgets a partial line.
  void Reset();
  // True when the last line ended with CR and the LF that modems send after
  // it has not come yet: it belongs to the line, not to what follows.
  bool lineFeedOwed() const { return afterCr_; }
  // Lines thrown away for their length since the reader was made.
  uint32_t discarded() const { return discarded_; }

 private:
  std::string partial_;
  bool overlong_ = false;
  bool afterCr_ = false;
  uint32_t discarded_ = 0;
};

enum class ModemResultKind {
  kOther,
  kOk,
  kError,
  kConnect,          // rate: the number behind CONNECT, 0 when none
  kRing,
  kNoCarrier,
  kBusy,
  kNoDialTone,       // "NO DIALTONE" or "NO DIAL TONE"
  kNoAnswer,
  kLineUnavailable,  // "DELAYED", "BLACKLISTED": the modem refuses to dial now
  kCallerName,       // value: the caller's name
  kCallerNumber,     // value: the caller's number
};

struct ModemResult {
  ModemResultKind kind = ModemResultKind::kOther;
  uint32_t rate = 0;
  std::string value;
};

// Result words compare without regard to ASCII case, with blanks around
// them ignored.
ModemResult ParseModemResult(std::string_view line);

// The modem's final answers to a command: a command waits for one of these.
bool IsFinalModemResult(ModemResultKind kind);

// Watches the bytes of a call (data mode) for the modem's "NO CARRIER"
// line: the sign of a remote hang-up where no carrier detect line tells of
// it. The line must stand on its own (CR or LF on both sides); it is found
// however the bytes are split across Feed calls.
class CarrierLossScanner {
 public:
  // True once the line has been seen (and from then on).
  bool Feed(const char* data, size_t size);
  void Reset();

 private:
  std::string tail_;
  bool seen_ = false;
};

}  // namespace qvn
