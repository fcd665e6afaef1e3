#pragma once
// IKwLink_TAPI: a link over a telephone line. The telephony service of this
// platform is a Hayes modem on a serial line: the link picks the line,
// initialises the modem, dials the options' number or waits for a call and
// answers it, and once connected carries bytes both ways on the same line.
// The names follow the telephony model it stands in for (lines, calls, call
// states); modem_call_state.h has the table from modem results to call
// states and texts.
//
// Threads:
//   - the owner's thread: Open, Close, Write, SendBreak, the destructor;
//   - the session thread: the whole modem dialogue; every text and the
//     closing status come from it (except the "Closing modem line in
//     progress" text of a second Close, which comes from the owner's thread);
//   - the reader thread, while a call is connected: OnData, and the
//     (150, 11) and (100, 10) statuses.
// Every wait of both threads watches the stop event (the reader also its
// own end event), so Close ends a session in any state within the time the
// hang-up takes (a few seconds at most); the line is closed only after the
// reader has ended, never under it.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/poll_event.h"
#include "platform/serial_port.h"
#include "platform/sync_event.h"
#include "platform/thread.h"
#include "ssh/link/link.h"
#include "ssh/link/modem_call_state.h"
#include "ssh/link/modem_commands.h"
#include "ssh/link/modem_link_options.h"

namespace qvn {

class IKwLink_TAPI : public IKwLink {
 public:
  // candidates: the device nodes that count as lines; empty: the machine's
  // serial nodes (ListSerialDeviceNodes).
  explicit IKwLink_TAPI(std::vector<std::string> candidates = {});
  // Stops the session and waits for it (every wait in it is bounded or
  // watches the stop event), then frees the options.
  ~IKwLink_TAPI() override;

  // The options must be IKwLinkOptions_TAPI; the link keeps them and starts
  // its session thread. False for other options or a second Open.
  bool Open(std::unique_ptr<IKwLinkOptions> options) override;
  // Asks the session to end; does not wait. quiet: no status at the end.
  void Close(bool quiet) override;
  // Sends bytes of a connected call: the count, or what went out before a
  // time-out, a Stop or an error (-1 when nothing did).
  int32_t Write(const void* bytes, int32_t count) override;
  // A BREAK of the options' length on a connected call.
  bool SendBreak() override;
  bool IsConnected() const override;
  bool IsRunning() const override;
  // The number and the BREAK length stay as they were given; read the
  // device name, which the session thread may fill in, through DeviceName().
  IKwLinkOptions* GetOptions() override;
  void GetDescription(IKwWideString& out) const override;

  IKwWideString DeviceName() const;

  // Starts the line service: lists the candidate lines (*deviceCount of
  // them). False when the link's events could not be made, without which
  // no wait could be ended.
  bool InitializeTapi(int32_t* deviceCount);
  const std::vector<std::string>& Candidates() const { return candidates_; }

 private:
  using Clock = std::chrono::steady_clock;

  // Session thread.
  void RunSession();
  bool InitializeLine();
  bool InitializeModemOnLine();
  bool OpenLineAndCall();
  bool NextLineMessage(LineMessage* message);
  bool HandleLineMessage(const LineMessage& message);
  bool Redial(const char* text);
  bool AnswerCall();
  void ReportCallerInfo(bool connected);
  bool OnCallConnected(uint32_t rate);
  bool ReportDeviceReset();
  void EndCall();
  void CloseLine();

  // Reader thread.
  void ReadComPort(std::string first, bool lineFeedOwed);
  void PostLineMessage(LineMessage message);
  bool TakeLineMessage(LineMessage* message);

  void LogText(const std::string& text);
  // With a non-zero value the format filled with it, else the format itself.
  void LogText(const char* format, uint32_t value);
  void ReportStatus(int32_t type, int32_t code);
  std::shared_ptr<SerialPort> Port() const;

  const std::vector<std::string> configuredCandidates_;
  std::vector<std::string> candidates_;

  std::unique_ptr<IKwLinkOptions_TAPI> options_;
  mutable std::mutex optionsMutex_;  // the options' device name
  std::string number_;               // the dial number in UTF-8; empty: answer mode
  bool answerMode_ = false;

  mutable std::mutex portMutex_;
  std::shared_ptr<SerialPort> port_;  // the open line
  // One writer on the line at a time once a call is up (its bytes, BREAK,
  // the hang-up's escape, which needs the line silent).
  std::mutex writeMutex_;

  Thread sessionThread_;
  std::unique_ptr<Thread> readerThread_;  // session thread only
  std::atomic<bool> readerActive_{false};
  std::atomic<bool> lineServiceUp_{false};
  PollEvent stopEvent_;
  PollEvent readerStop_;
  PollEvent messageEvent_;  // set while messages_ holds any
  std::mutex messageMutex_;
  std::deque<LineMessage> messages_;

  // Session thread only.
  ModemInput input_;
  CallPhase phase_ = CallPhase::kIdle;
  bool deviceGone_ = false;
  int32_t callCounter_ = 0;
  bool callerInfoReported_ = false;
  std::string callerName_;
  std::string callerNumber_;
  bool closingInProgress_ = false;
};

}  // namespace qvn
