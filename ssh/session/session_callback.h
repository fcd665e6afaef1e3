#pragma once
// The engine's only way to talk to the user interface: one callback with an
// event code, a data word and the user pointer given with it.
//
// Delivery rule: posted events (100 thread ended, 300 connection counters)
// must not wait for the user interface: the ending session thread and the
// relay threads call them. Every other event is "sent": the calling engine
// thread blocks until the user interface has handled it, which is what makes
// the request records below safe to fill on the user-interface thread.
//
// Whatever the data word points to (a text, a request record, a channel) is
// owned by the engine and valid only during the call. Texts are 8-bit in the
// ANSI code page (UTF-8), except the banner of 551, which is UTF-16.
//
// A null callback drops every event; request records then keep the values
// the engine preset.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

using IKwSessionCallback = int32_t (*)(int32_t code, intptr_t data, void* userData);

// Event codes, with their data words.
inline constexpr int32_t kEventThreadEnded = 100;        // data 12; posted
inline constexpr int32_t kEventConnection = 150;         // data kConnect*
inline constexpr int32_t kEventResolve = 200;            // data kResolve*
inline constexpr int32_t kEventHandshakeStarted = 251;   // data: protocol 2 (1 for SSH1)
inline constexpr int32_t kEventSessionStarted = 252;     // data: protocol
inline constexpr int32_t kEventSessionDenied = 253;      // data: protocol
inline constexpr int32_t kEventChannelClosed = 290;      // data: the channel record
inline constexpr int32_t kEventConnectionCount = 300;    // data kCount*; posted
inline constexpr int32_t kEventPrompt = 500;             // data IKwPromptRequest*
inline constexpr int32_t kEventMessageBox = 530;         // data IKwMessageBoxRequest*
inline constexpr int32_t kEventLogText = 550;            // data const char*
inline constexpr int32_t kEventBanner = 551;             // data const char16_t*
inline constexpr int32_t kEventError = 552;              // data const char*
inline constexpr int32_t kEventWarning = 553;            // data const char*
inline constexpr int32_t kEventAgentLookup = 700;        // data IKwAgentRequest*
inline constexpr int32_t kEventAgentAdd = 701;           // data IKwAgentRequest*
inline constexpr int32_t kEventAgentRemove = 702;        // data IKwAgentRequest*

inline constexpr intptr_t kThreadEndedData = 12;
inline constexpr intptr_t kConnectTrying = 10;     // "Trying %s (PORT: %u)..."
inline constexpr intptr_t kConnectConnected = 11;  // "Connected to %s."
inline constexpr intptr_t kConnectFailed = 12;     // "Connection failed!"
inline constexpr intptr_t kResolveStarting = 20;
inline constexpr intptr_t kResolveFound = 21;
inline constexpr intptr_t kResolveNotFound = 22;
inline constexpr intptr_t kResolveNullAddress = 23;  // the host text is 0.0.0.0
inline constexpr intptr_t kCountLocalStarted = 11;
inline constexpr intptr_t kCountLocalEnded = 12;
inline constexpr intptr_t kCountRemoteStarted = 13;
inline constexpr intptr_t kCountRemoteEnded = 14;

// True for the events that are posted (never wait for the user interface).
constexpr bool IsPostedSessionEvent(int32_t code) {
  return code == kEventThreadEnded || code == kEventConnectionCount;
}

// Event 500: ask the user for a text. The engine frees the answer after use.
struct IKwPromptRequest {
  const char* text = nullptr;     // in; may hold line breaks
  const char* caption = nullptr;  // in; engine captions end in " | SSH2"
  IKwByteString answer;           // in: default; out: what the user typed (ANSI)
  int32_t masked = 1;             // in: 1 hides the typed text
  int32_t cancelled = 0;          // out: 1 when the user cancelled
};

// Event 530: show a message box, return the button (IDOK, IDCANCEL, ...).
struct IKwMessageBoxRequest {
  const char* text = nullptr;
  const char* caption = nullptr;
  uint32_t style = 0;  // MB_ flags (platform/message_box_flags.h)
  int32_t result = 2;  // preset IDCANCEL; 2 also when the box cannot be shown
};

// Events 700 look-up, 701 add, 702 remove (the Login Agent store).
// A look-up answer is a copy owned by the request (`answer`, wiped with it),
// never a pointer into the store: the user interface may free the entry as
// soon as the call returns.
struct IKwAgentRequest {
  const char* kind = nullptr;  // "ssh-rsa", "ssh-dss", "ssh-rsa1", "ssh-password", "ssh-kbdint"
  const uint8_t* id = nullptr;  // public key blob or 16-byte cache key
  int32_t idLength = 0;
  const uint8_t* secret = nullptr;  // 701 in; 700 out: points into `answer` (unchanged when none)
  int32_t secretLength = 0;
  IKwByteString answer;  // 700 out: the copy of the stored secret
  const char16_t* comment = nullptr;   // 701 in, optional
  const char16_t* fileName = nullptr;  // 701 in, optional
};

}  // namespace qvn
