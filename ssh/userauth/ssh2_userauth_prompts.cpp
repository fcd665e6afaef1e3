/*
 * Turns what user authentication has to ask or report into numbered events for the callback held
 * by the connection parameters. The engine overloads only fetch those parameters and pass them on
 * to the forms that do the work. A prompt or message box travels as a record on the stack: it is
 * filled in, handed to the callback and read as soon as the call returns, so the answer must be in
 * it by then.
 */
#include "ssh/userauth/ssh2_userauth_prompts.h"

#include <cstring>
#include <string_view>

#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"

namespace qvn {

namespace {

constexpr char kSsh2CaptionTail[] = " | SSH2";

}  // namespace

const IKwConnectionParams* ParamsOf(IKwSSH_v2_CLI& engine) { return engine.ConnectionParams(); }

int32_t NotifyEngine(const IKwConnectionParams* params, int32_t code, intptr_t data) {
  return params ? params->Notify(code, data) : 0;
}

int32_t NotifyEngine(IKwSSH_v2_CLI& engine, int32_t code, intptr_t data) {
  return NotifyEngine(engine.ConnectionParams(), code, data);
}

bool DeliverEngineRequest(const IKwConnectionParams* params, int32_t code, void* record) {
  // On false no callback ran, so the record still holds what the caller preset.
  if (!params || !params->callback || params->eventsMuted.load()) return false;
  params->callback(code, reinterpret_cast<intptr_t>(record), params->callbackUserData);
  return true;
}

bool DeliverEngineRequest(IKwSSH_v2_CLI& engine, int32_t code, void* record) {
  return DeliverEngineRequest(engine.ConnectionParams(), code, record);
}

int PromptForText(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, const char* caption, bool masked) {
  return PromptForText(answer, engine.ConnectionParams(), text, caption, masked);
}

int PromptForText(IKwByteString& answer, const IKwConnectionParams* params, const char* text, const char* caption,
                  bool masked) {
  // Emptied first, so that both ways of returning 0 leave no earlier text behind.
  answer.Empty();
  IKwPromptRequest request;
  request.text = text;
  request.caption = caption;
  request.masked = masked ? 1 : 0;
  request.cancelled = 0;
  if (!DeliverEngineRequest(params, kEventPrompt, &request) || request.cancelled) return 0;
  const char* typed = request.answer.GetString();
  // The given length only caps the search for a zero byte: length 8 with a zero at index 3 gives 3
  // bytes.
  answer.Assign(typed, int32_t(strnlen(typed, size_t(request.answer.length))));
  return 1;
}

int PromptUserAuthInput(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, bool echo) {
  return PromptForText(answer, engine, text, kUserAuthCaption, !echo);
}

int32_t ShowSsh2MessageBox(uint32_t flags, const char* caption, IKwSSH_v2_CLI& engine, const char* text) {
  return ShowProtocolMessageBox(flags, caption, kSsh2CaptionTail, engine.ConnectionParams(), text);
}

int32_t ShowProtocolMessageBox(uint32_t flags, const char* caption, const char* tail,
                               const IKwConnectionParams* params, const char* text) {
  IKwByteString fullCaption(caption ? caption : "");
  std::string_view given(fullCaption.GetString(), size_t(fullCaption.length));
  const std::string_view ending(tail ? tail : "");
  // "Login" becomes "Login | SSH2", while "User Auth. | SSH2" stays as it is. An empty tail
  // matches any caption and adds nothing.
  if (!given.ends_with(ending)) fullCaption.Append(tail ? tail : "");
  IKwMessageBoxRequest request;
  request.text = text;
  request.caption = fullCaption.GetString();
  request.style = flags;
  request.result = 2;
  DeliverEngineRequest(params, kEventMessageBox, &request);
  return request.result;
}

bool AppendGatewayIpText(IKwByteString& out, IKwSSH_v2_CLI& engine) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params || params->ipText.IsEmpty()) return false;
  out.AppendBytes(params->ipText.GetString(), params->ipText.length);
  return true;
}

}  // namespace qvn
