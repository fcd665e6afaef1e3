// Session control of the main window: Start, Stop, and the engine events.

#include "app/model/main_commands.h"
#include "app/model/main_controller.h"
#include "app/model/main_window_texts.h"
#include "app/model/profile_path.h"
#include "app/model/session_texts.h"
#include "app/model/text_convert.h"
#include "foundation/file_paths.h"
#include "foundation/system_error_text.h"
#include "platform/code_page.h"
#include "platform/message_box_flags.h"
#include "platform/secure_wipe.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/settings/session_profile_reader.h"

namespace qvn {

namespace {

// Overwrites the characters before clearing, because clear() only resets the length and leaves the
// old text in the buffer. The size is in bytes: five characters wipe ten.
void Wipe(std::u16string& text) {
  if (!text.empty()) SecureWipe(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace

// Does nothing while a session object exists, so a second Start cannot replace a running session.
// Once the session has been created, each failing exit deletes it and returns to the idle state;
// otherwise the next Start would be refused.
void MainController::OnStart() {
  if (session_) return;
  const std::u16string display = recent_.editText;
  std::u16string path;
  if (!ResolveProfilePath(app_.settings, display, path)) return;

  log_.Clear();
  view_.ClearLog();
  // Remembers whether Start itself opened the log. OnGatewayReady closes the panel only in that
  // case, so a log the user already had open stays open.
  autoHideLog_ = true;
  if (view_.IsLogVisible()) {
    autoHideLog_ = false;
  } else {
    view_.ShowLog();
  }
  // Checked before the recent list and the state change, so a missing file leaves both as they
  // were.
  if (!IsExistingFile(path.c_str())) {
    Log(kFileNotFound + std::u16string(u"\r\n(") + display + u")");
    return;
  }
  PushRecentProfile(display);
  SetSessionState(kStateConnecting);
  Log(kReadingProfile + display);
  activeSessions_ = 0;

  session_ = std::make_unique<IKwGatewaySession>();
  IKwWideString gatewayText;
  IKwProfileDisplay window;
  window.bindAddress = &bindAddress_;
  window.gatewayText = &gatewayText;
  gatewayText_.clear();
  if (!ReadSessionProfile(window, *session_, path.c_str())) {
    FailStart();
    return;
  }
  IKwConnectionParams& params = session_->settings.connectionParams;
  // The serial ties this session to its events: OnSessionEvent compares against it and
  // DeleteSession cancels by it. It has to be set before the thread starts.
  serial_ = bridge_->Connect(params);
  // Asked only when the profile names no user. The answer goes straight into the session's
  // parameters, so the gateway text must be formatted after this step.
  if (params.user.IsEmpty()) {
    const std::u16string target = display + u" (" + FromAnsi(params.host.GetString()) + u")";
    if (!PromptLoginUserId(target, params.user)) {
      DeleteSession();
      Log(kConnectionFailed);
      SetSessionState(kStateIdle);
      return;
    }
  }
  gatewayText_ = FormatGatewayDisplayText(params.user.GetString(), params.host.GetString(), params.port);
  // The proxy and the optional setup hook are applied before StartThread, so the thread never
  // starts with half-prepared settings.
  session_->settings.proxy = app_.SessionProxy();
  if (sessionSetup_) sessionSetup_(*session_);
  if (!session_->StartThread()) FailStart();
}

void MainController::FailStart() {
  DeleteSession();
  Log(kInvalidProfile);
  Log(kConnectionFailed);
  SetSessionState(kStateIdle);
}

// Only asks the session to stop. The object lives on until the thread-ended event reaches
// OnSessionEnded, and Start stays without effect until then.
void MainController::OnStop() {
  if (session_) session_->Stop();
}

// Returns true only for OK with a non-empty answer; on cancel or an empty answer the user string
// is left untouched.
bool MainController::PromptLoginUserId(const std::u16string& target, IKwByteString& user) {
  InputRequest request;
  request.prompt = LoginPromptText(target);
  request.caption = kLoginPromptCaption;
  IKwWideString answer;
  if (view_.RunInputDialog(request, answer) != 1) return false;
  if (answer.IsEmpty()) {
    view_.RunPlatformBox(kLoginUserIdRequired, kLoginPromptCaption, MB_ICONHAND);
    return false;
  }
  user.Empty();
  user.AppendWideString(answer.GetString(), GetACP());
  return true;
}

// Can be called when no session exists, in which case it does nothing.
void MainController::DeleteSession() {
  if (!session_) return;
  // Whatever the session thread waits for gets its cancel answer first, so
  // the bounded joins of the destructor are not spent waiting for us.
  bridge_->CancelSession(serial_);
  session_.reset();
}

// ------------------------------------------------------------ events

bool MainController::OnSessionEvent(const SessionEvent& event) {
  // Events of another session are refused: with serial_ at 8, an event carrying 7 returns false
  // and changes nothing.
  if (!session_ || event.serial != serial_) return false;
  const IKwConnectionParams& p = session_->settings.connectionParams;
  IKwByteString line;
  if (FormatSessionEventText(event.data, event.code, p.host.GetString(), p.ipText.GetString(), uint32_t(p.port),
                             line))
    Log(FromAnsi(line.GetString()));
  switch (event.code) {
    case kEventThreadEnded:
      // This deletes the session, and p refers into its settings, so nothing after the switch may
      // use p.
      if (event.data == kThreadEndedData) OnSessionEnded();
      break;
    case kEventSessionStarted:
      OnGatewayReady();
      break;
    case kEventConnectionCount:
      if (event.data == kCountLocalStarted) {
        ++activeSessions_;
      } else if (event.data == kCountLocalEnded && activeSessions_ > 0) {
        // The guard keeps the count from going negative: an end event at 0 leaves it at 0.
        --activeSessions_;
      }
      if (event.data != 20) ScheduleStatusRefresh();
      break;
    case kEventPrompt:
      PromptEngineInput(event);
      break;
    case kEventMessageBox:
      ShowEngineMessageBox(event);
      break;
    case kEventAgentLookup:
    case kEventAgentAdd:
    case kEventAgentRemove:
      HandleAgentRequest(event);
      break;
    default:
      break;
  }
  return true;
}

// The outcome depends on how many mappings listen. With 2 listening and 0 failed, the window goes
// to the tray; with 2 listening and 1 failed, it stays up. With none listening, the errors are
// logged and the session is stopped.
void MainController::OnGatewayReady() {
  // The engine waits in this event, so its mapping list stands still.
  boundAddress_ = session_->localMappings.EffectiveBindAddress();
  SetSessionState(kStateConnected);
  Log(kApplyingPortMappings);
  UpdatePortListCaption();
  int32_t failed = 0;
  const int32_t listening = FillPortList(&failed);
  if (listening > 0) {
    Log(kReady);
    if (autoHideLog_) view_.CloseLog();
    if (failed == 0) {
      view_.HideToTray();
      view_.ShowBalloon(kProductTitle, trayTip_.text);
    }
    return;
  }
  for (const IKwPortMapping* m = session_->localMappings.first; m; m = m->next) {
    // A zero error means there is nothing to report for this mapping.
    if (m->lastError == 0) continue;
    std::u16string block = FormatInt(kPortErrorFormat, m->localPort);
    IKwWideString error;
    FormatSystemError(error, uint32_t(m->lastError), true);
    block += error.GetString();
    Log(block);
  }
  Log(u"");
  SetSessionState(kStateStopping);
  // Stop rather than DeleteSession, because the engine is still waiting inside this event;
  // OnSessionEnded deletes the session later.
  session_->Stop();
  Log(kNoActivePortMappings);
  view_.ShowLog();
}

// The session goes first, so the caption and port list are rebuilt without one. The null argument
// means the failure count is not wanted.
void MainController::OnSessionEnded() {
  DeleteSession();
  SetSessionState(kStateIdle);
  UpdatePortListCaption();
  FillPortList(nullptr);
}

// The event data is a pointer to the engine's request record. Everything the dialog needs is
// copied out first, and the record is written again only if the engine still waits.
void MainController::PromptEngineInput(const SessionEvent& event) {
  auto* request = reinterpret_cast<IKwPromptRequest*>(event.data);
  InputRequest input;
  input.prompt = FromAnsi(request->text);
  input.caption = FromAnsi(request->caption);
  input.initial = FromAnsi(request->answer.GetString());
  input.masked = request->masked != 0;
  view_.RaiseWindow();
  IKwWideString answer;
  const int32_t result = view_.RunInputDialog(input, answer);
  // The initial text may be a masked secret, and a plain string would leave it in freed memory. It
  // is wiped before the early return so that both paths cover it.
  Wipe(input.initial);
  // The dialog ran an event loop: the session may have been deleted
  // meanwhile, and its record with it.
  if (!event.IsWaiting()) return;
  if (result == 1) {
    request->answer.Empty();
    request->answer.AppendWideString(answer.GetString(), GetACP());
  } else {
    // Cancelling only sets the flag; the answer already in the record is not changed.
    request->cancelled = 1;
  }
}

void MainController::ShowEngineMessageBox(const SessionEvent& event) {
  auto* request = reinterpret_cast<IKwMessageBoxRequest*>(event.data);
  const std::u16string text = FromAnsi(request->text);
  const std::u16string caption = FromAnsi(request->caption);
  const uint32_t style = request->style;
  view_.RaiseWindow();
  const int32_t result = view_.RunMessageBox(text, caption, style);
  // The box may have outlived the request, so the result is stored only while the engine still
  // waits for it.
  if (event.IsWaiting()) request->result = result;
}

// With the login agent disabled the request record is left exactly as it came.
void MainController::HandleAgentRequest(const SessionEvent& event) {
  if (!app_.LoginAgentEnabled()) return;
  app_.agent.Serve(event.code, *reinterpret_cast<IKwAgentRequest*>(event.data));
}

}  // namespace qvn
