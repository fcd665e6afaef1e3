/*
 * Translates modem result codes into line events and formats the texts that go with them. The same
 * result means different things at different times, so TranslateModemResult first picks a table by
 * call phase. Results with no meaning in the phase become kNone. Nothing here keeps state: the
 * caller has to supply the current phase.
 */
#include "ssh/link/modem_call_state.h"

#include <cstdio>

namespace qvn {
namespace {

LineMessage Message(LineEvent event, uint32_t value = 0) {
  LineMessage m;
  m.event = event;
  m.value = value;
  return m;
}

// NO CARRIER before a connection counts as an unanswered call. While answering it gives an unknown
// reason, and once connected a normal hang-up. For a connection the value holds the rate, for the
// other events a reason or error code where there is one.
LineMessage WhileDialling(const ModemResult& r) {
  switch (r.kind) {
    case ModemResultKind::kConnect: return Message(LineEvent::kConnected, r.rate);
    case ModemResultKind::kBusy: return Message(LineEvent::kBusy);
    case ModemResultKind::kNoCarrier:
    case ModemResultKind::kNoAnswer: return Message(LineEvent::kDisconnected, kDisconnectNoAnswer);
    case ModemResultKind::kNoDialTone: return Message(LineEvent::kDisconnected, kDisconnectNoDialTone);
    case ModemResultKind::kLineUnavailable: return Message(LineEvent::kDisconnected, kDisconnectUnavailable);
    case ModemResultKind::kError: return Message(LineEvent::kDialFailed, kModemErrorRefused);
    default: return Message(LineEvent::kNone);
  }
}

// One result brings one field; callerField tells whether the text is the name or the number.
LineMessage CallerInfo(const ModemResult& r) {
  LineMessage m = Message(LineEvent::kCallerInfo);
  m.callerField = r.kind;
  m.text = r.value;
  return m;
}

LineMessage WhileAnswering(const ModemResult& r) {
  switch (r.kind) {
    case ModemResultKind::kConnect: return Message(LineEvent::kConnected, r.rate);
    case ModemResultKind::kNoCarrier: return Message(LineEvent::kDisconnected, kDisconnectUnknown);
    case ModemResultKind::kError: return Message(LineEvent::kAnswerFailed, kModemErrorRefused);
    case ModemResultKind::kCallerName:
    case ModemResultKind::kCallerNumber: return CallerInfo(r);
    default: return Message(LineEvent::kNone);
  }
}

// NO CARRIER and errors are ignored here, since no call is in progress yet.
LineMessage WhileWaiting(const ModemResult& r) {
  switch (r.kind) {
    case ModemResultKind::kRing: return Message(LineEvent::kOffering);
    case ModemResultKind::kCallerName:
    case ModemResultKind::kCallerNumber: return CallerInfo(r);
    default: return Message(LineEvent::kNone);
  }
}

}  // namespace

LineMessage TranslateModemResult(const ModemResult& result, CallPhase phase) {
  switch (phase) {
    case CallPhase::kDialling: return WhileDialling(result);
    case CallPhase::kAnswering: return WhileAnswering(result);
    case CallPhase::kWaitingForCall: return WhileWaiting(result);
    // Once connected, loss of the carrier is the single result that matters; a late RING or ERROR
    // changes nothing.
    case CallPhase::kConnected:
      if (result.kind == ModemResultKind::kNoCarrier) return Message(LineEvent::kDisconnected, kDisconnectNormal);
      return Message(LineEvent::kNone);
    case CallPhase::kIdle: break;
  }
  return Message(LineEvent::kNone);
}

std::string DisconnectReasonText(uint32_t reason) {
  switch (reason) {
    case kDisconnectNormal: return "Disconnected by remote party";
    case kDisconnectUnknown: return "Unknown reason";
    case kDisconnectReject: return "Remote party rejected call";
    case kDisconnectPickUp: return "Local phone picked up";
    case kDisconnectForwarded: return "Call forwarded";
    case kDisconnectBusy: return "Line is busy";
    case kDisconnectNoAnswer: return "No answer";
    case kDisconnectBadAddress: return "Bad phone number";
    case kDisconnectUnreachable: return "Unreachable";
    case kDisconnectCongestion: return "Congestion";
    case kDisconnectIncompatible: return "Incompatible mode";
    case kDisconnectUnavailable: return "Line unavailable";
    case kDisconnectNoDialTone: return "No dial tone";
    default: break;
  }
  // The text needs 14 characters, 8 hex digits and a zero byte, 23 in all, so it fits.
  char text[32];
  std::snprintf(text, sizeof(text), "Reason Code 0x%08x", reason);
  return text;
}

std::string FormatCallerInfo(std::string_view name, std::string_view number, bool connected) {
  bool haveName = !name.empty();
  bool haveNumber = !number.empty();
  // Before the connection both fields are required, so a lone name gives an empty line. Once
  // connected either one will do, as the other may not come any more.
  if (connected ? !(haveName || haveNumber) : !(haveName && haveNumber)) return {};
  std::string line = "Caller Info: ";
  line.append(name);
  // Both fields give "Caller Info: Desk (555)", a number alone "Caller Info: 555".
  if (haveNumber) {
    if (haveName) line += " (";
    line.append(number);
    if (haveName) line += ")";
  }
  return line;
}

// Accepts printable ASCII from space to "~", and also an empty string. Control characters must
// stay out because a carriage return ends a modem command, and the rest would be taken as another
// one.
bool IsDialableNumber(std::string_view number) {
  for (char c : number) {
    // The cast makes bytes from 0x80 up compare as large values whether or not char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

}  // namespace qvn
