/*
 * Treats a serial line as a question-and-answer channel: a command goes out with a CR, then bytes
 * are read in chunks, kept in a ModemInput and cut into lines until one parses as a final result.
 * A ModemInput outlives a single command, so what arrived behind one result is still there for the
 * next wait or for the call's data. Probing, start-up and hang-up are built from that exchange,
 * with a deadline for each command and not for the whole sequence.
 */
#include "ssh/link/modem_commands.h"

#include <chrono>
#include <thread>

namespace qvn {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int64_t kCommandWriteMs = 1000;
constexpr int64_t kProbeMs = 1000;
constexpr int64_t kResetMs = 3000;    // ATZ: some modems take a moment to reload
constexpr int64_t kCommandMs = 2000;  // any other command
// The escape needs more silence on either side than the modem's guard time
// (register S12, one second by default).
constexpr milliseconds kEscapeGuard{1100};
constexpr int64_t kEscapeReplyMs = 1100 + 1500;
constexpr int64_t kAbortReplyMs = 1500;

IoStatus ReadMore(SerialPort& port, ModemInput& input, Deadline deadline, const PollEvent* stop) {
  char buffer[512];
  IoResult r = port.Read(buffer, sizeof(buffer), deadline, {stop});
  if (r.ok()) input.Add(buffer, r.bytes);
  return r.status;
}

}  // namespace

bool ModemInput::NextLine(std::string& line) {
  const char* p = pending_.data() + taken_;
  size_t n = pending_.size() - taken_;
  bool got = reader_.Next(p, n, line);
  // Next moves past what it used and lowers n, so the new position is the size less the rest: 20
  // bytes pending with 12 left gives taken_ = 8.
  taken_ = pending_.size() - n;
  if (taken_ == pending_.size()) {
    pending_.clear();
    taken_ = 0;
  }
  return got;
}

std::string ModemInput::TakeRest(bool* lineFeedOwed) {
  std::string rest = pending_.substr(taken_);
  bool owed = reader_.lineFeedOwed();
  // After "CONNECT" CR, a rest of "\nabc" comes back as "abc" with nothing owed. With an empty
  // rest the LF is still to come, and the debt passes to the caller.
  if (owed && !rest.empty()) {
    if (rest.front() == '\n') rest.erase(0, 1);
    owed = false;
  }
  if (lineFeedOwed) *lineFeedOwed = owed;
  Clear();
  return rest;
}

void ModemInput::Clear() {
  pending_.clear();
  taken_ = 0;
  reader_.Reset();
}

ModemReply WaitForFinalResult(SerialPort& port, ModemInput& input, Deadline deadline, const PollEvent* stop) {
  ModemReply reply;
  std::string line;
  for (;;) {
    // Lines already buffered go first; a result that came with an earlier read would otherwise be
    // waited for on the wire until the deadline.
    while (input.NextLine(line)) {
      reply.result = ParseModemResult(line);
      if (IsFinalModemResult(reply.result.kind)) return reply;
    }
    reply.status = ReadMore(port, input, deadline, stop);
    if (reply.status != IoStatus::kOk) return reply;
  }
}

IoStatus WriteModemCommand(SerialPort& port, std::string_view command) {
  std::string line(command);
  line += '\r';
  return port.WriteAll(line.data(), line.size(), Deadline::AfterMs(kCommandWriteMs)).status;
}

ModemReply SendModemCommand(SerialPort& port, ModemInput& input, std::string_view command, Deadline deadline,
                            const PollEvent* stop) {
  ModemReply reply;
  reply.status = WriteModemCommand(port, command);
  if (reply.status != IoStatus::kOk) return reply;
  return WaitForFinalResult(port, input, deadline, stop);
}

bool ProbeModem(SerialPort& port, const PollEvent* stop) {
  ModemInput input;
  ModemReply reply = SendModemCommand(port, input, "AT", Deadline::AfterMs(kProbeMs), stop);
  return reply.status == IoStatus::kOk && reply.result.kind == ModemResultKind::kOk;
}

IoStatus InitializeModem(SerialPort& port, ModemInput& input, const PollEvent* stop) {
  // The order matters: ATZ reloads the stored profile and would undo an echo and result setting
  // made before it.
  const std::pair<const char*, int64_t> steps[] = {{"ATZ", kResetMs}, {"ATE0V1", kCommandMs}};
  for (const auto& [command, ms] : steps) {
    ModemReply reply = SendModemCommand(port, input, command, Deadline::AfterMs(ms), stop);
    if (reply.status != IoStatus::kOk) return reply.status;
    if (reply.result.kind != ModemResultKind::kOk) return IoStatus::kError;
  }
  return IoStatus::kOk;
}

void HangUpModem(SerialPort& port, ModemInput& input, HangUpFrom from) {
  if (from == HangUpFrom::kDataMode) {
    // If the last byte went out 400 ms ago, this sleeps the remaining 700 ms; with less silence
    // the modem would take "+++" for call data.
    Clock::time_point quietFrom = port.LastWrite() + kEscapeGuard;
    if (Clock::now() < quietFrom) std::this_thread::sleep_until(quietFrom);
    input.Clear();
    // Without the escape the modem stays in data mode and would send ATH0 to the other side, so
    // nothing more is tried.
    if (port.WriteAll("+++", 3, Deadline::AfterMs(kCommandWriteMs)).status != IoStatus::kOk) return;
    // The OK comes once the guard time after the escape has passed; data
    // still arriving from the call is skipped with the other lines.
    WaitForFinalResult(port, input, Deadline::AfterMs(kEscapeReplyMs), nullptr);
  } else if (from == HangUpFrom::kCallSetup) {
    input.Clear();
    // An empty command is a lone CR, the byte that aborts the dialling or answering. Whether a
    // result follows or the wait runs out, ATH0 comes next.
    if (WriteModemCommand(port, "") != IoStatus::kOk) return;
    WaitForFinalResult(port, input, Deadline::AfterMs(kAbortReplyMs), nullptr);
  }
  SendModemCommand(port, input, "ATH0", Deadline::AfterMs(kCommandMs), nullptr);
}

}  // namespace qvn
