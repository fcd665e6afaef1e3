#pragma once
// The modem link thinks in the telephony model of call states: a call is
// offered, busy, connected or disconnected with a reason. A Hayes modem says
// the same in result lines; this is the one table between the two.
//
// Result line (and when)          -> line event        -> what the link writes
// --------------------------------------------------------------------------
// CONNECT [rate]  (dialling/answering) -> kConnected(rate) -> "Connected to %s." or
//                                                          "Connection established.",
//                                                          a rate > 0: "Connection speed is %ubps..."
// RING            (waiting for a call) -> kOffering        -> stamp + " Answering incoming call..."
// NAME = / NMBR = (waiting/answering)  -> kCallerInfo      -> "Caller Info: ..." once both are known,
//                                                          else on connect with what is known
// BUSY            (dialling)           -> kBusy            -> "Line is busy! Redialing..." (10 calls at most)
// NO CARRIER      (dialling)           -> kDisconnected 0x40   "No answer"
// NO ANSWER       (dialling)           -> kDisconnected 0x40   "No answer"
// NO DIALTONE, NO DIAL TONE (dialling) -> kDisconnected 0x1000 "No dial tone"
// DELAYED, BLACKLISTED (dialling)      -> kDisconnected 0x800  "Line unavailable"
// NO CARRIER      (answering)          -> kDisconnected 0x2    "Unknown reason" (the caller's
//                                                              modem never came; the answering
//                                                              side cannot tell why)
// NO CARRIER in the data, or the carrier detect line dropping (connected)
//                                      -> kDisconnected 0x1    "Disconnected by remote party"
// ERROR           (dialling)           -> kDialFailed          "Dialing failed (0x80000048)."
// ERROR           (answering)          -> kAnswerFailed        "Connection failed. (0x80000048)."
// the device hangs up, reports an I/O error or ends (any time)
//                                      -> kDeviceReset         "Modem reset detected! Disconnecting..."
// Anything else, or a result in a state where it means nothing, is ignored.
// A disconnect is written "Disconnected: <reason>.", in answer mode after the
// time stamp and a blank, and ends the session like every failure here.
//
// The failure codes in "(0x%08x)" texts are ours (kModemError*), in the
// range of the telephony error numbers; only "line in use" has its own text.

#include <cstdint>
#include <string>
#include <string_view>

#include "ssh/link/modem_result.h"

namespace qvn {

// Codes for the "(0x%08x)" failure texts.
inline constexpr uint32_t kModemErrorInUse = 0x80000001;         // shown as "Phone line is already in use..."
inline constexpr uint32_t kModemErrorOpenFailed = 0x80000002;    // the line could not be opened
inline constexpr uint32_t kModemErrorBadNumber = 0x80000007;     // the number holds bytes a dial command cannot carry
inline constexpr uint32_t kModemErrorRefused = 0x80000048;       // the modem answered ERROR
inline constexpr uint32_t kModemErrorNoReply = 0x80000049;       // no final result in time
inline constexpr uint32_t kModemErrorWriteFailed = 0x8000004A;   // the command could not be sent

// Disconnect reasons of the telephony model.
inline constexpr uint32_t kDisconnectNormal = 0x1;
inline constexpr uint32_t kDisconnectUnknown = 0x2;
inline constexpr uint32_t kDisconnectReject = 0x4;
inline constexpr uint32_t kDisconnectPickUp = 0x8;
inline constexpr uint32_t kDisconnectForwarded = 0x10;
inline constexpr uint32_t kDisconnectBusy = 0x20;
inline constexpr uint32_t kDisconnectNoAnswer = 0x40;
inline constexpr uint32_t kDisconnectBadAddress = 0x80;
inline constexpr uint32_t kDisconnectUnreachable = 0x100;
inline constexpr uint32_t kDisconnectCongestion = 0x200;
inline constexpr uint32_t kDisconnectIncompatible = 0x400;
inline constexpr uint32_t kDisconnectUnavailable = 0x800;
inline constexpr uint32_t kDisconnectNoDialTone = 0x1000;

enum class CallPhase {
  kIdle,            // command mode, no call (after a call ended, before dialling)
  kWaitingForCall,  // answer mode, on hook
  kDialling,        // ATD sent, no final result yet
  kAnswering,       // ATA sent, no final result yet
  kConnected,       // CONNECT seen: the line carries the call's bytes
};

enum class LineEvent {
  kNone,
  kCallerInfo,    // text: the name (kCallerName) or number (kCallerNumber)
  kOffering,
  kBusy,
  kConnected,     // value: the rate, 0 when unknown
  kDisconnected,  // value: the disconnect reason
  kDialFailed,    // value: a kModemError code
  kAnswerFailed,  // value: a kModemError code
  kDeviceReset,
};

struct LineMessage {
  LineEvent event = LineEvent::kNone;
  uint32_t value = 0;
  ModemResultKind callerField = ModemResultKind::kOther;  // for kCallerInfo
  std::string text;                                       // for kCallerInfo
};

// The table above, for one result line in one phase.
LineMessage TranslateModemResult(const ModemResult& result, CallPhase phase);

// The reason text of a disconnect ("Line is busy"; "Reason Code 0x%08x" for
// one without a name).
std::string DisconnectReasonText(uint32_t reason);

// "Caller Info: " with the name, the number, or "name (number)"; empty when
// there is nothing to write. Before the call is answered (connected false)
// the line needs both, when it connects either will do.
std::string FormatCallerInfo(std::string_view name, std::string_view number, bool connected);

// A number can be dialled when it holds only printable ASCII: a control
// byte would end the dial command (CR) and start another, and the modem
// would take what follows as commands.
bool IsDialableNumber(std::string_view number);

}  // namespace qvn
