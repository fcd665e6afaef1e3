#include "ssh/userauth/ssh2_userauth_prompts.h"

#include <cstring>
#include <string_view>

#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"

namespace qvn {

namespace {

constexpr std::string_view kSsh2CaptionTail = " | SSH2";

}  // namespace

int32_t NotifyEngine(IKwSSH_v2_CLI& engine, int32_t code, intptr_t data) {
  IKwConnectionParams* params = engine.ConnectionParams();
  return params ? params->Notify(code, data) : 0;
}

bool DeliverEngineRequest(IKwSSH_v2_CLI& engine, int32_t code, void* record) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params || !params->callback || params->eventsMuted.load()) return false;
  params->callback(code, reinterpret_cast<intptr_t>(record), params->callbackUserData);
  return true;
}

int PromptForText(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, const char* caption, bool masked) {
  answer.Empty();
  IKwPromptRequest request;
  request.text = text;
  request.caption = caption;
  request.masked = masked ? 1 : 0;
  request.cancelled = 0;
  if (!DeliverEngineRequest(engine, kEventPrompt, &request) || request.cancelled) return 0;
  const char* typed = request.answer.GetString();
  answer.Assign(typed, int32_t(strnlen(typed, size_t(request.answer.length))));
  return 1;
}

int PromptUserAuthInput(IKwByteString& answer, IKwSSH_v2_CLI& engine, const char* text, bool echo) {
  return PromptForText(answer, engine, text, kUserAuthCaption, !echo);
}

int32_t ShowSsh2MessageBox(uint32_t flags, const char* caption, IKwSSH_v2_CLI& engine, const char* text) {
  IKwByteString fullCaption(caption ? caption : "");
  std::string_view given(fullCaption.GetString(), size_t(fullCaption.length));
  if (!(given.size() >= kSsh2CaptionTail.size() && given.ends_with(kSsh2CaptionTail)))
    fullCaption.Append(kSsh2CaptionTail.data());
  IKwMessageBoxRequest request;
  request.text = text;
  request.caption = fullCaption.GetString();
  request.style = flags;
  request.result = 2;
  DeliverEngineRequest(engine, kEventMessageBox, &request);
  return request.result;
}

bool AppendGatewayIpText(IKwByteString& out, IKwSSH_v2_CLI& engine) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params || params->ipText.IsEmpty()) return false;
  out.AppendBytes(params->ipText.GetString(), params->ipText.length);
  return true;
}

}  // namespace qvn
