#include "fuzz/support/scripted_user.h"

#include <cstring>

#include "fuzz/support/fuzz_check.h"
#include "ssh/session/session_callback.h"

namespace qvn::fuzz {

namespace {

size_t Touch(const char* text) { return text ? std::strlen(text) : 0; }

size_t Touch(const char16_t* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

}  // namespace

int32_t ScriptedUser::Callback(int32_t code, intptr_t data, void* user) {
  auto* self = static_cast<ScriptedUser*>(user);
  ++self->events;
  switch (code) {
    case kEventLogText:
    case kEventError:
    case kEventWarning:
      FUZZ_CHECK(data != 0);
      Touch(reinterpret_cast<const char*>(data));
      break;
    case kEventBanner:
      FUZZ_CHECK(data != 0);
      Touch(reinterpret_cast<const char16_t*>(data));
      break;
    case kEventPrompt: {
      auto* request = reinterpret_cast<IKwPromptRequest*>(data);
      FUZZ_CHECK(request != nullptr);
      Touch(request->text);
      Touch(request->caption);
      if (++self->prompts <= self->promptAnswers) {
        request->answer.AssignCString("fuzz-answer");
      } else {
        request->cancelled = 1;
      }
      break;
    }
    case kEventMessageBox: {
      auto* request = reinterpret_cast<IKwMessageBoxRequest*>(data);
      FUZZ_CHECK(request != nullptr);
      Touch(request->text);
      Touch(request->caption);
      request->result = 2;  // IDCANCEL
      break;
    }
    default:
      break;  // Login Agent requests: no keys, the request stays unanswered
  }
  return 0;
}

}  // namespace qvn::fuzz
