#pragma once
// ScriptedUser: the user interface behind the engine's callback, for
// targets that run a protocol step end to end. It reads every text an event
// carries (so the address checker sees a text that is not terminated or
// already freed), answers a few prompts and then cancels, presses Cancel in
// every box, and has no Login Agent keys. Install with Attach(params).

#include <cstdint>

#include "ssh/session/connection_params.h"

namespace qvn::fuzz {

struct ScriptedUser {
  int events = 0;
  int prompts = 0;
  int promptAnswers = 3;  // prompts answered before the user cancels

  void Attach(IKwConnectionParams& params) {
    params.callback = &ScriptedUser::Callback;
    params.callbackUserData = this;
  }
  static int32_t Callback(int32_t code, intptr_t data, void* user);
};

}  // namespace qvn::fuzz
