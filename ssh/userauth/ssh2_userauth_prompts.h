#pragma once
// How user authentication reaches the user and the connection log: events
// through the engine's callback, prompts (500) and message boxes (530).
// Each takes the connection parameters of the session; the SSH2 engine's
// forms below pass its own, and the SSH1 client uses the same functions.
//
// A prompt counts as answered only when a callback actually took it. With
// no callback, or once the session is being destroyed, nobody can answer,
// and the prompt is a cancel: an empty answer is never invented and sent to
// the server in the user's name.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/byte_string.h"

namespace qvn {

class IKwSSH_v2_CLI;
struct IKwConnectionParams;

inline constexpr char kUserAuthCaption[] = "User Auth. | SSH2";

// The callback of the connection parameters with (code, data, user data);
// 0 without a callback.
int32_t NotifyEngine(const IKwConnectionParams* params, int32_t code, intptr_t data);
int32_t NotifyEngine(IKwSSH_v2_CLI& engine, int32_t code, intptr_t data);

// A text event (550 log line, 552 error, 553 warning) from a printf format
// written in this program (never one from outside).
template <typename... Args>
void NotifyParamsText(const IKwConnectionParams* params, int32_t code, const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n < 0) return;
  std::vector<char> text(size_t(n) + 1);
  std::snprintf(text.data(), text.size(), format, args...);
  NotifyEngine(params, code, reinterpret_cast<intptr_t>(text.data()));
}
const IKwConnectionParams* ParamsOf(IKwSSH_v2_CLI& engine);
template <typename... Args>
void NotifyEngineText(IKwSSH_v2_CLI& engine, int32_t code, const char* format, Args... args) {
  NotifyParamsText(ParamsOf(engine), code, format, args...);
}

// A sent request (500, 530, 700-702) with its record; true when a callback
// was there to take it (the record then holds its answer).
bool DeliverEngineRequest(const IKwConnectionParams* params, int32_t code, void* record);
bool DeliverEngineRequest(IKwSSH_v2_CLI& engine, int32_t code, void* record);

// Event 500 with the caption, the text and an empty default; 1 answered
// (the text up to its first zero byte in `answer`), 0 cancelled or
// unanswerable (answer empty).
int PromptForText(IKwByteString& answer, const IKwConnectionParams* params, const char* text, const char* caption,
                  bool masked);
int PromptForText(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, const char* caption, bool masked);

// PromptForText with the caption "User Auth. | SSH2", masked unless echo.
int PromptUserAuthInput(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, bool echo);

// Event 530; the caption gets the tail (" | SSH2", " | SSH1") unless it
// already ends so. The button chosen, 2 (IDCANCEL) when nobody answered.
int32_t ShowProtocolMessageBox(uint32_t flags, const char* caption, const char* tail,
                               const IKwConnectionParams* params, const char* text);
int32_t ShowSsh2MessageBox(uint32_t flags, const char* caption, IKwSSH_v2_CLI& engine, const char* text);

// Appends the gateway's resolved IP text; true when that text is not empty.
bool AppendGatewayIpText(IKwByteString& out, IKwSSH_v2_CLI& engine);

}  // namespace qvn
