#pragma once
// The Hayes dialogue on a serial line: send a command, wait for its final
// result, initialise, probe, hang up. Every wait is bounded; the ones a Stop
// may end take the stop event, the hang-up takes none, because a line left
// off hook after a Stop would keep the call (and its cost) running.

#include <string>
#include <string_view>

#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/serial_port.h"
#include "ssh/link/modem_result.h"

namespace qvn {

// Output of the modem kept between reads: the line reader and the bytes not
// taken yet (what followed the last line handed out).
class ModemInput {
 public:
  void Add(const char* data, size_t size) { pending_.append(data, size); }
  bool NextLine(std::string& line);
  // The bytes after the last line taken; the input is empty afterwards.
  // *lineFeedOwed: the line ended with CR and its LF has not arrived yet, so
  // a LF at the start of the next bytes still belongs to it.
  std::string TakeRest(bool* lineFeedOwed);
  void Clear();

 private:
  ModemLineReader reader_;
  std::string pending_;
  size_t taken_ = 0;
};

struct ModemReply {
  IoStatus status = IoStatus::kOk;  // kOk: `result` is a final result
  ModemResult result;
};

// Reads from the line until a final result arrives (other lines, such as the
// echo of the command, are skipped).
ModemReply WaitForFinalResult(SerialPort& port, ModemInput& input, Deadline deadline, const PollEvent* stop);

// Writes "<command>\r" and waits for the final result.
ModemReply SendModemCommand(SerialPort& port, ModemInput& input, std::string_view command, Deadline deadline,
                            const PollEvent* stop);

// Writes "<command>\r" without waiting for an answer (dial, answer).
IoStatus WriteModemCommand(SerialPort& port, std::string_view command);

// "AT" answered by "OK" within a second: the device is a modem.
bool ProbeModem(SerialPort& port, const PollEvent* stop);

// Reset to the stored profile, echo off, verbose results: "ATZ", "ATE0V1".
// kOk when both were answered "OK"; kError when the modem refused one;
// kTimedOut, kStopped, kClosed or kError when the line failed.
IoStatus InitializeModem(SerialPort& port, ModemInput& input, const PollEvent* stop);

enum class HangUpFrom {
  kCommandMode,  // the modem takes commands: "ATH0" only
  kCallSetup,    // dialling or answering: any byte aborts, then "ATH0"
  kDataMode,     // connected: escape ("+++" inside guard times), then "ATH0"
};

// Puts the modem on hook. The escape waits for a second of silence after
// the last byte sent; the caller keeps other writers off the line meanwhile.
void HangUpModem(SerialPort& port, ModemInput& input, HangUpFrom from);

}  // namespace qvn
