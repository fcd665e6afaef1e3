#pragma once
// A Hayes modem played by a test on the far end of a pseudo-terminal. The
// code under test opens path() as its serial line.
//
// Command mode: bytes are echoed while echo is on (it is after power-up
// and "ATZ", off after a command with "E0"), a command ends at CR, and the
// test's responder gives the result lines (each sent as "\r\n<line>\r\n").
// A result line starting with "CONNECT" switches to data mode. An ATD or
// ATA answered with nothing is a call in progress: the next byte aborts it
// with "NO CARRIER", as on a real modem.
//
// Data mode: the bytes are kept in Data(); "+++" followed by a pause goes
// back to command mode with "OK". The test sends the far side's bytes with
// Send.
//
// Every wait is bounded; the destructor ends the modem's thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/poll_event.h"
#include "support/pseudo_terminal.h"

namespace qvn::test {

class ScriptedModem {
 public:
  // The result lines for one command (its text without CR); none: silence.
  using Responder = std::function<std::vector<std::string>(const std::string& command)>;

  // Without a responder: "OK" to everything, "CONNECT 33600" to ATD and
  // "CONNECT 9600" to ATA.
  explicit ScriptedModem(Responder responder = nullptr);
  ~ScriptedModem();
  ScriptedModem(const ScriptedModem&) = delete;
  ScriptedModem& operator=(const ScriptedModem&) = delete;

  const std::string& path() const { return pty_.path(); }
  static std::vector<std::string> DefaultReply(const std::string& command);

  // Raw bytes from the modem (data in data mode, or unsolicited lines).
  bool Send(const std::string& bytes);
  bool SendLine(const std::string& line) { return Send("\r\n" + line + "\r\n"); }
  // Ends the call in progress with a CONNECT line of its own and goes to
  // data mode, as a late answer from the far end.
  bool SendConnect(const std::string& line);

  // Every command received, in order; "+++" for an escape, "<abort>" for a
  // byte that aborted a call in progress.
  std::vector<std::string> Commands() const;
  int CountCommands(const std::string& prefix) const;
  std::string Data() const;
  bool InDataMode() const;
  // Everything the modem received, as it came.
  std::string Received() const;

  bool WaitForCommand(const std::string& prefix, int count = 1, int timeoutMs = 10000) const;
  bool WaitForData(size_t bytes, int timeoutMs = 10000) const;
  bool WaitForDataMode(bool on, int timeoutMs = 10000) const;

  // The modem disappears: its end of the line is closed.
  void Vanish();

 private:
  void Run();
  void OnBytes(const char* data, size_t n);
  void OnCommand(const std::string& command);
  void Reply(const std::vector<std::string>& lines);
  bool WriteFar(const std::string& bytes);
  bool WaitFor(const std::function<bool()>& done, int timeoutMs) const;
  int CountCommandsLocked(const std::string& prefix) const;  // mutex_ held

  PseudoTerminal pty_;
  Responder responder_;
  PollEvent stop_;
  std::thread thread_;
  std::mutex writeMutex_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> commands_;
  std::string data_;
  std::string received_;
  std::string line_;
  bool echo_ = true;
  bool dataMode_ = false;
  bool callInProgress_ = false;
  std::chrono::steady_clock::time_point lastByte_{};
};

}  // namespace qvn::test
