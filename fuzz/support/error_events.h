#pragma once
// ErrorEvents: the event callback of a packet reader under test. The
// reader may report only errors, each with its text; it counts them.

#include <cstdint>

#include "fuzz/support/fuzz_check.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/session_callback.h"

namespace qvn::fuzz {

class ErrorEvents {
 public:
  void Attach(IKwConnectionParams& params) {
    params.callback = &Count;
    params.callbackUserData = this;
  }
  int count() const { return count_; }

 private:
  static int32_t Count(int32_t code, intptr_t data, void* user) {
    FUZZ_CHECK(code == kEventError && data != 0);
    ++static_cast<ErrorEvents*>(user)->count_;
    return 0;
  }

  int count_ = 0;
};

}  // namespace qvn::fuzz
