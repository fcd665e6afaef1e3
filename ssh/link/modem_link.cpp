/*
 * Runs one modem call as a link. Open starts a session thread that picks and initialises a line,
 * dials or waits for a ring, then loops: NextLineMessage yields an event and HandleLineMessage
 * acts on it, until either returns false. While a call is connected, a second thread in
 * ReadComPort does the reading, hands data to the sink and reports the call's end through a locked
 * queue. readerActive_ tells writers whether the line carries a call, and writeMutex_ keeps their
 * bytes out of the hang-up dialogue. stopEvent_ ends the waits of both threads.
 */
#include "ssh/link/modem_link.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>

#include "foundation/byte_string.h"
#include "foundation/wait_cursor.h"
#include "platform/code_page.h"
#include "ssh/link/modem_lines.h"

namespace qvn {
namespace {

// A write may take as long as the call's line needs: five seconds plus a
// millisecond a byte (about 9600 bit/s), however flow control holds it.
constexpr int64_t kWriteBaseMs = 5000;
constexpr int64_t kReadSliceMs = 300;  // the reader looks at the carrier this often
constexpr int64_t kAnswerSetupMs = 2000;
constexpr int32_t kMaxCalls = 10;      // a busy line is redialled up to this many calls
constexpr size_t kReadChunk = 2048;

std::string Utf8(const IKwWideString& text) {
  IKwByteString bytes;
  bytes.AssignWide(text.GetString(), text.length, CP_UTF8);
  return std::string(bytes.GetString(), size_t(bytes.length));
}

uint32_t FailureCode(IoStatus status) {
  return status == IoStatus::kTimedOut ? kModemErrorNoReply : kModemErrorWriteFailed;
}

std::string TimeStamp() {
  IKwByteString stamp;
  stamp.SetLocalTimeStamp();
  return stamp.GetString();
}

}  // namespace

IKwLink_TAPI::IKwLink_TAPI(std::vector<std::string> candidates) : configuredCandidates_(std::move(candidates)) {}

IKwLink_TAPI::~IKwLink_TAPI() {
  // The session thread uses the members below, so it must be gone before they are released. The
  // join has no time limit, so the link must not be destroyed from its own threads, for example
  // inside a sink call.
  stopEvent_.Set();
  sessionThread_.Join(kInfinite);
  CloseLine();
  options_.reset();
}

bool IKwLink_TAPI::Open(std::unique_ptr<IKwLinkOptions> options) {
  if (sessionThread_.IsStarted() || !options) return false;
  auto* modemOptions = dynamic_cast<IKwLinkOptions_TAPI*>(options.get());
  if (!modemOptions) return false;
  // Ownership moves only after the cast has succeeded; on the refusals above, the parameter still
  // owns the options and deletes them.
  options.release();
  options_.reset(modemOptions);
  number_ = Utf8(options_->number);
  // An empty number selects answer mode; there is no separate setting for it here.
  answerMode_ = number_.empty();
  return sessionThread_.Start([this] { RunSession(); });
}

void IKwLink_TAPI::Close(bool quiet) {
  quiet_ = quiet;
  // Written only on a repeated Close, when the stop is already set but the line is still up. Close
  // itself just signals; the session thread does the closing.
  if (lineServiceUp_ && stopEvent_.IsSet()) LogText("Closing modem line in progress, please wait...");
  stopEvent_.Set();
}

int32_t IKwLink_TAPI::Write(const void* bytes, int32_t count) {
  if (count < 0 || (count > 0 && !bytes)) return -1;
  std::shared_ptr<SerialPort> port = Port();
  if (!port) return -1;
  if (activity_) ++activity_->outgoing;
  std::lock_guard<std::mutex> lock(writeMutex_);
  // Checked under the lock: once a call has ended the modem takes commands,
  // and no byte of a call may reach it then.
  if (!readerActive_) return -1;
  // The limit grows with the data: 9600 bytes get 5000 + 9600 = 14600 ms. A set stop event ends
  // the write sooner.
  IoResult r = port->WriteAll(bytes, size_t(count), Deadline::AfterMs(kWriteBaseMs + count), &stopEvent_);
  if (r.ok()) return count;
  // A write that failed halfway gives the part that went out, say 100 of 300 bytes, so the caller
  // must compare the result with its count; -1 means that none did.
  return r.bytes > 0 ? int32_t(r.bytes) : -1;
}

bool IKwLink_TAPI::SendBreak() {
  if (!options_) return false;
  std::shared_ptr<SerialPort> port = Port();
  if (!port) return false;
  IKwWaitCursor waitCursor;
  if (activity_) ++activity_->outgoing;
  // Held for the whole BREAK, so neither call data nor the hang-up dialogue is written while the
  // line is held.
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (!readerActive_ || !port->SetBreak(true)) return false;
  // A Stop ends the BREAK early; the line is always released.
  stopEvent_.Wait(Deadline::AfterMs(options_->breakMs));
  port->SetBreak(false);
  return true;
}

bool IKwLink_TAPI::IsConnected() const { return Port() != nullptr && readerActive_; }

bool IKwLink_TAPI::IsRunning() const { return sessionThread_.IsStarted() && !sessionThread_.HasEnded(); }

IKwLinkOptions* IKwLink_TAPI::GetOptions() { return options_.get(); }

void IKwLink_TAPI::GetDescription(IKwWideString& out) const {
  if (options_) DescribeLinkOptions(*options_, out);
}

IKwWideString IKwLink_TAPI::DeviceName() const {
  IKwWideString name;
  // The session thread may be storing the name of the line it picked at this moment, hence the
  // lock and the copy.
  std::lock_guard<std::mutex> lock(optionsMutex_);
  if (options_) name.CopyFrom(options_->deviceName);
  return name;
}

bool IKwLink_TAPI::InitializeTapi(int32_t* deviceCount) {
  IKwWaitCursor waitCursor;
  // Success means only that the events exist and the list was made; an empty list is reported
  // through deviceCount and still gives true.
  if (!stopEvent_.valid() || !readerStop_.valid() || !messageEvent_.valid()) return false;
  candidates_ = configuredCandidates_.empty() ? ListSerialDeviceNodes() : configuredCandidates_;
  if (deviceCount) *deviceCount = int32_t(candidates_.size());
  lineServiceUp_ = true;
  return true;
}

std::shared_ptr<SerialPort> IKwLink_TAPI::Port() const {
  // Gives out a shared reference, so a writer that has fetched the port keeps it alive even if
  // CloseLine resets port_ meanwhile.
  std::lock_guard<std::mutex> lock(portMutex_);
  return port_;
}

// ---------------------------------------------------------------------------
// Session thread

void IKwLink_TAPI::RunSession() {
  if (InitializeLine() && OpenLineAndCall()) {
    LineMessage message;
    while (NextLineMessage(&message) && HandleLineMessage(message)) {
    }
  }
  // Reached after a failed start, a stop and an ended call alike. The line is released before the
  // closed status goes out, so a sink that reacts to it finds the line given up.
  CloseLine();
  ReportStatus(kLinkStatusSession, kLinkSessionClosed);
}

bool IKwLink_TAPI::InitializeLine() {
  int32_t count = 0;
  if (!InitializeTapi(&count)) {
    LogText("Initializing TAPI service failed! Please try again later.");
    return false;
  }
  IKwWideString configured = DeviceName();
  TapiLineChoice line = MatchTapiLineName(candidates_, configured, &stopEvent_);
  // A stopped search also comes back with found = false; without this test a Stop would be logged
  // as a missing modem.
  if (stopEvent_.IsSet()) return false;
  if (!line.found) {
    // Also when a configured name matches no line: dialling on some other
    // modem than the one the user chose is never right.
    LogText("Cannot detect any usable modem or TAPI device.");
    return false;
  }
  // The name found is stored in the options, so DeviceName and later descriptions show the line in
  // use instead of an empty name.
  if (configured.IsEmpty()) {
    std::lock_guard<std::mutex> lock(optionsMutex_);
    options_->deviceName.AssignMultiByte(line.name.data(), int32_t(line.name.size()), CP_UTF8);
  }
  SerialOpenStatus status;
  std::shared_ptr<SerialPort> port = SerialPort::Open(line.name, &status);
  if (!port) {
    if (status == SerialOpenStatus::kInUse) {
      LogText("Phone line is already in use...");
    } else {
      LogText(answerMode_ ? "Starting modem answering mode failed (0x%08x)." : "Dialing failed (0x%08x).",
              kModemErrorOpenFailed);
    }
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(portMutex_);
    // Set before the modem is initialised, because InitializeModemOnLine fetches the port through
    // Port(). If that fails, CloseLine in RunSession lets it go.
    port_ = port;
  }
  if (!InitializeModemOnLine()) return false;
  LogText(line.name + " initialized.");
  return true;
}

bool IKwLink_TAPI::InitializeModemOnLine() {
  IoStatus status = InitializeModem(*Port(), input_, &stopEvent_);
  // A stop gives false without a text; the other failures write one.
  if (status == IoStatus::kOk || status == IoStatus::kStopped) return status == IoStatus::kOk;
  if (status == IoStatus::kClosed) return ReportDeviceReset();
  LogText("Initializing TAPI service failed! Please try again later.");
  return false;
}

bool IKwLink_TAPI::OpenLineAndCall() {
  std::shared_ptr<SerialPort> port = Port();
  callerName_.clear();
  callerNumber_.clear();
  callerInfoReported_ = false;
  if (answerMode_) {
    // The link answers itself, on RING; a modem that answered on its own
    // would take the call before the link knows of it.
    ModemReply reply = SendModemCommand(*port, input_, "ATS0=0", Deadline::AfterMs(kAnswerSetupMs), &stopEvent_);
    if (reply.status == IoStatus::kStopped) return false;
    if (reply.status == IoStatus::kClosed) return ReportDeviceReset();
    if (reply.status != IoStatus::kOk || reply.result.kind != ModemResultKind::kOk) {
      LogText("Starting modem answering mode failed (0x%08x).",
              reply.status == IoStatus::kOk ? kModemErrorRefused : FailureCode(reply.status));
      return false;
    }
    // Caller-id reports, where the modem has them; a modem without refuses,
    // which changes nothing else.
    reply = SendModemCommand(*port, input_, "AT+VCID=1", Deadline::AfterMs(kAnswerSetupMs), &stopEvent_);
    if (reply.status == IoStatus::kStopped) return false;
    if (reply.status == IoStatus::kClosed) return ReportDeviceReset();
    LogText("Waiting for incoming call...");
    phase_ = CallPhase::kWaitingForCall;
    return true;
  }
  // Tested before any byte of the dial command is sent, so a refused number leaves the modem
  // untouched.
  if (!IsDialableNumber(number_)) {
    LogText("Dialing failed (0x%08x).", kModemErrorBadNumber);
    return false;
  }
  LogText("Dialing " + number_ + "...");
  // Only written, not waited for: the result may take as long as the ringing does, and
  // NextLineMessage picks it up in the dialling phase.
  IoStatus status = WriteModemCommand(*port, "ATDT" + number_);
  if (status == IoStatus::kClosed) return ReportDeviceReset();
  if (status != IoStatus::kOk) {
    LogText("Dialing failed (0x%08x).", kModemErrorWriteFailed);
    return false;
  }
  // Counts dial commands that were sent; the BUSY case compares it with kMaxCalls.
  ++callCounter_;
  phase_ = CallPhase::kDialling;
  return true;
}

bool IKwLink_TAPI::NextLineMessage(LineMessage* message) {
  for (;;) {
    // A stop wins over queued messages, and queued messages win over the line.
    if (stopEvent_.IsSet()) return false;
    if (TakeLineMessage(message)) return true;
    if (phase_ == CallPhase::kConnected) {
      // The reader has the line; it reports the end of the call.
      pollfd p[2] = {{stopEvent_.fd(), POLLIN, 0}, {messageEvent_.fd(), POLLIN, 0}};
      // No timeout is needed, since a stop and a posted message both wake it. An interrupted poll
      // just goes round the loop again.
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    std::string line;
    // Stops at the first line that means something and leaves the rest in input_. After CONNECT
    // that rest is call data, which OnCallConnected takes over; reading on here would lose it as
    // modem lines.
    while (input_.NextLine(line)) {
      *message = TranslateModemResult(ParseModemResult(line), phase_);
      if (message->event != LineEvent::kNone) return true;
    }
    char buffer[512];
    // Waiting for a ring or for the end of dialling has no limit of its own; a result line, a stop
    // or a failing device ends it.
    IoResult r = Port()->Read(buffer, sizeof(buffer), Deadline::Never(), {&stopEvent_});
    if (r.status == IoStatus::kStopped) return false;
    // With no deadline a timeout cannot be the cause, so what is left is a failed or closed
    // device.
    if (!r.ok()) {
      *message = LineMessage{};
      message->event = LineEvent::kDeviceReset;
      return true;
    }
    input_.Add(buffer, r.bytes);
  }
}

bool IKwLink_TAPI::HandleLineMessage(const LineMessage& message) {
  switch (message.event) {
    case LineEvent::kCallerInfo:
      if (answerMode_) {
        (message.callerField == ModemResultKind::kCallerName ? callerName_ : callerNumber_) = message.text;
        ReportCallerInfo(false);
      }
      return true;
    case LineEvent::kOffering:
      return phase_ == CallPhase::kWaitingForCall ? AnswerCall() : true;
    case LineEvent::kBusy:
      // Idle tells EndCall that there is nothing to hang up, so no abort or ATH0 is sent before
      // the redial.
      phase_ = CallPhase::kIdle;
      // The first dial makes the count 1, so the tenth BUSY finds 10 and ends the session: at most
      // nine redials.
      if (callCounter_ >= kMaxCalls) return false;
      return Redial("Line is busy! Redialing...");
    case LineEvent::kConnected:
      return OnCallConnected(message.value);
    case LineEvent::kDisconnected:
      phase_ = CallPhase::kIdle;
      LogText((answerMode_ ? TimeStamp() + " " : std::string()) + "Disconnected: " +
              DisconnectReasonText(message.value) + ".");
      return false;
    case LineEvent::kDialFailed:
      phase_ = CallPhase::kIdle;
      LogText("Dialing failed (0x%08x).", message.value);
      return false;
    case LineEvent::kAnswerFailed:
      phase_ = CallPhase::kIdle;
      LogText("Connection failed. (0x%08x).", message.value);
      return false;
    case LineEvent::kDeviceReset:
      return ReportDeviceReset();
    case LineEvent::kNone:
      break;
  }
  return true;
}

bool IKwLink_TAPI::ReportDeviceReset() {
  // Makes EndCall skip the hang-up, which would only run into write failures on a device that is
  // gone. The false lets callers return this result directly.
  deviceGone_ = true;
  LogText("Modem reset detected! Disconnecting...");
  return false;
}

bool IKwLink_TAPI::Redial(const char* text) {
  // The call ends but the line stays open and the call count stays: closing
  // the line here would give the line away between two calls and start the
  // count of calls placed from zero, so a busy number would be redialled for
  // ever.
  EndCall();
  if (!InitializeModemOnLine()) return false;
  LogText(text);
  return OpenLineAndCall();
}

bool IKwLink_TAPI::AnswerCall() {
  LogText(TimeStamp() + " Answering incoming call...");
  IoStatus status = WriteModemCommand(*Port(), "ATA");
  if (status == IoStatus::kClosed) return ReportDeviceReset();
  if (status != IoStatus::kOk) {
    LogText("Connection failed. (0x%08x).", kModemErrorWriteFailed);
    return false;
  }
  phase_ = CallPhase::kAnswering;
  return true;
}

void IKwLink_TAPI::ReportCallerInfo(bool connected) {
  // Name and number arrive as separate lines. After the name alone the text is empty and the flag
  // stays false; the number then completes it, and the flag keeps the connect from writing it
  // again.
  if (callerInfoReported_) return;
  std::string line = FormatCallerInfo(callerName_, callerNumber_, connected);
  if (line.empty()) return;
  callerInfoReported_ = true;
  LogText(line);
}

bool IKwLink_TAPI::OnCallConnected(uint32_t rate) {
  if (readerActive_ || phase_ == CallPhase::kConnected) return true;
  // The reader waits at the gate until the texts of the connection are out,
  // so its statuses follow them.
  auto gate = std::make_shared<Event>(Event::Reset::kManual);
  bool lineFeedOwed = false;
  // Bytes of the call can arrive in the same read as the result: from "CONNECT 9600\r\nSSH-" the
  // reader thread gets "SSH-" as its first data. This must happen before that thread starts
  // reading the port.
  std::string first = input_.TakeRest(&lineFeedOwed);
  // EndCall leaves this event set after an earlier call, and a new reader would stop at its first
  // read.
  readerStop_.Reset();
  // Set before the thread starts, because the reader clears it when the call ends; setting it
  // afterwards could mark a finished call as active.
  readerActive_ = true;
  readerThread_ = std::make_unique<Thread>();
  bool started = readerThread_->Start([this, gate, first = std::move(first), lineFeedOwed]() mutable {
    gate->Wait();
    ReadComPort(std::move(first), lineFeedOwed);
  });
  if (!started) {
    readerActive_ = false;
    readerThread_.reset();
    LogText("Acquiring COM port handle failed...");
    return false;
  }
  phase_ = CallPhase::kConnected;
  if (answerMode_) {
    ReportCallerInfo(true);
    LogText("Connection established.");
  } else {
    LogText("Connected to " + number_ + ".");
  }
  if (rate != 0) LogText("Connection speed is %ubps...", rate);
  // Drops output left from before the connection. Doing it after the gate opens could throw away
  // what the sink writes in reply to the connected status.
  Port()->DiscardOutput();
  // The reader waits here without watching a stop event, so each path after a successful start
  // must open the gate, or EndCall would join for ever.
  gate->Set();
  return true;
}

void IKwLink_TAPI::EndCall() {
  if (readerThread_) {
    readerStop_.Set();
    // The hang-up reads the modem's replies from the same port, so the reader must have finished
    // or it would take them as call data.
    readerThread_->Join(kInfinite);
    readerThread_.reset();
    readerActive_ = false;
  }
  std::shared_ptr<SerialPort> port = Port();
  // An idle or waiting modem has no call to end, and a vanished device cannot be told to.
  if (port && !deviceGone_ && phase_ != CallPhase::kIdle && phase_ != CallPhase::kWaitingForCall) {
    HangUpFrom from = phase_ == CallPhase::kConnected ? HangUpFrom::kDataMode : HangUpFrom::kCallSetup;
    // Waits for a write in progress to finish. Writers that get the lock later find readerActive_
    // false and send nothing into the command dialogue.
    std::lock_guard<std::mutex> lock(writeMutex_);
    HangUpModem(*port, input_, from);
  }
  phase_ = CallPhase::kIdle;
  input_.Clear();
  callerInfoReported_ = false;
}

void IKwLink_TAPI::CloseLine() {
  if (closingInProgress_) return;
  closingInProgress_ = true;
  IKwWaitCursor waitCursor;
  EndCall();
  {
    std::lock_guard<std::mutex> lock(portMutex_);
    port_.reset();
  }
  // Cleared here and not in EndCall, which also runs between the calls of one redial series.
  callCounter_ = 0;
  lineServiceUp_ = false;
  closingInProgress_ = false;
}

// ---------------------------------------------------------------------------
// Reader thread

void IKwLink_TAPI::ReadComPort(std::string first, bool lineFeedOwed) {
  // Both statuses go out before the first OnData, so the sink knows of the connection when its
  // data comes.
  ReportStatus(kLinkStatusConnection, kLinkRemoteConnected);
  if (!quiet_ && sink_) sink_->OnStatus(kLinkStatusSession, kLinkSessionUp, 0);

  std::shared_ptr<SerialPort> port = Port();
  // A remote hang-up shows as the carrier detect line dropping, where the
  // device has one (a carrier never seen on counts as not wired), and as the
  // modem's own "NO CARRIER" line in the stream, which is the only sign on
  // a device without the line or a modem that holds it on (AT&C0). Twelve
  // bytes of that exact form in a call's data are as good as impossible:
  // past the key exchange every byte is ciphertext.
  bool carrierWired = port->ReadCarrier() != SerialPort::Carrier::kUnknown;
  bool carrierSeen = false;
  CarrierLossScanner scanner;
  LineMessage hangUp;
  hangUp.event = LineEvent::kDisconnected;
  // The default ending, used for a lost carrier and for NO CARRIER in the stream; only a failed
  // read replaces it with a device reset.
  hangUp.value = kDisconnectNormal;

  auto deliver = [&](const char* p, size_t n) {
    // The first chunk may be empty, in which case the owed LF stays owed until a byte arrives.
    // Only that one byte is looked at, so a later LF is kept as data.
    if (lineFeedOwed && n > 0) {
      lineFeedOwed = false;
      if (*p == '\n') ++p, --n;
    }
    if (n == 0) return false;
    if (activity_) ++activity_->incoming;
    if (sink_) sink_->OnData(reinterpret_cast<const uint8_t*>(p), int32_t(n));
    // True ends the call. The sink has then already received the chunk, the NO CARRIER text
    // included.
    return scanner.Feed(p, n);
  };

  bool ended = deliver(first.data(), first.size());
  Clock::time_point nextCarrierCheck = Clock::now();
  char buffer[kReadChunk];
  while (!ended) {
    if (carrierWired && Clock::now() >= nextCarrierCheck) {
      SerialPort::Carrier carrier = port->ReadCarrier();
      if (carrier == SerialPort::Carrier::kOn) carrierSeen = true;
      // Off before any on is no hang-up, as some modems raise the carrier late or not at all; only
      // a change from on to off counts.
      if (carrier == SerialPort::Carrier::kOff && carrierSeen) break;
      nextCarrierCheck = Clock::now() + std::chrono::milliseconds(kReadSliceMs);
    }
    // The short deadline brings a silent line back to the carrier check; on a busy line
    // nextCarrierCheck keeps the checks at least 300 ms apart.
    IoResult r = port->Read(buffer, sizeof(buffer), Deadline::AfterMs(kReadSliceMs), {&stopEvent_, &readerStop_});
    if (r.status == IoStatus::kTimedOut) continue;
    // No message is posted: either EndCall is already joining this thread, or the session thread
    // sees the same stop event itself.
    if (r.status == IoStatus::kStopped) {
      readerActive_ = false;
      return;
    }
    if (!r.ok()) {
      hangUp = LineMessage{};
      hangUp.event = LineEvent::kDeviceReset;
      break;
    }
    ended = deliver(buffer, r.bytes);
  }
  // Cleared before the message goes out, so writers are refused by the time the session thread
  // handles the end of the call.
  readerActive_ = false;
  PostLineMessage(std::move(hangUp));
}

void IKwLink_TAPI::PostLineMessage(LineMessage message) {
  std::lock_guard<std::mutex> lock(messageMutex_);
  messages_.push_back(std::move(message));
  messageEvent_.Set();
}

bool IKwLink_TAPI::TakeLineMessage(LineMessage* message) {
  std::lock_guard<std::mutex> lock(messageMutex_);
  if (messages_.empty()) return false;
  *message = std::move(messages_.front());
  messages_.pop_front();
  // Reset under the lock that PostLineMessage holds while it sets the event; otherwise a message
  // pushed in between could lose its signal and the poll would sleep on.
  if (messages_.empty()) messageEvent_.Reset();
  return true;
}

// ---------------------------------------------------------------------------
// Texts and statuses

void IKwLink_TAPI::LogText(const std::string& text) {
  if (sink_) sink_->OnText(text.data(), int32_t(text.size()), kLinkTextLevel);
}

void IKwLink_TAPI::LogText(const char* format, uint32_t value) {
  // With 0 the text is written as it stands, percent signs included, so a format with a
  // placeholder needs a value other than 0. Formatted texts are cut at 255 characters.
  if (value == 0) return LogText(std::string(format));
  char text[256];
  std::snprintf(text, sizeof(text), format, value);
  LogText(std::string(text));
}

void IKwLink_TAPI::ReportStatus(int32_t type, int32_t code) {
  if (quiet_ || !sink_) return;
  // The end of a session is told in three steps: closing, the log text, then closed with 1 as its
  // last argument. A quiet close skips all three.
  bool closed = type == kLinkStatusSession && code == kLinkSessionClosed;
  if (closed) {
    sink_->OnStatus(kLinkStatusSession, kLinkSessionClosing, 0);
    LogSessionClosed();
  }
  sink_->OnStatus(type, code, closed ? 1 : 0);
}

}  // namespace qvn
