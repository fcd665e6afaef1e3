#pragma once
// The "keyboard-interactive" method (RFC 4256). The server sends
// INFO_REQUESTs with prompts; each prompt is shown to the user with the
// request's texts, and the answers go back in an INFO_RESPONSE.
//
// Answers that logged the user in are kept in the Login Agent, one
// INFO_RESPONSE per INFO_REQUEST (keyed by the request's digest), and are
// replayed in the first exchange of a later attempt when the server asks
// exactly the same question on the same server key. Safeguards: answers
// are stored only once authentication succeeded; a cached response is sent
// at most once per question and exchange (a server repeating the request
// has refused it, and the user is asked); a request may hold at most
// kMaxKbdIntPrompts prompts and an exchange at most kMaxKbdIntRequests
// requests; a new exchange follows a failed one only when the user typed
// something in it.

#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/userauth/ssh2_userauth_method.h"

namespace qvn {

inline constexpr uint32_t kMaxKbdIntPrompts = 100;
inline constexpr int kMaxKbdIntRequests = 64;

class IKwSSH_v2_UserAuth_keyboard_interactive : public IKwSSH_v2_UserAuth {
 public:
  const char* GetName() const override { return "keyboard-interactive"; }
  int Authenticate(IKwSSH_v2_CLI& engine) override;
};

// The state of one attempt.
struct IKwKbdIntState {
  bool stop = false;          // the method must not be tried again
  bool userAnswered = false;  // the last exchange asked the user something
};

// One exchange from the USERAUTH_REQUEST to SUCCESS or FAILURE; 1 on
// success. Cached answers are used only when allowed.
int RunKeyboardInteractiveExchange(IKwKbdIntState& state, IKwSSH_v2_CLI& engine, bool allowCachedAnswers);

// The text shown for prompt `index` (from 1) of `count`: every line of the
// prompt as "> " + line + CR LF (a line ends at CR, LF or CR LF), a last
// part without line end as "> " + part, then CR LF CR LF "(Step i of n)"
// CR LF, then "[*] " + instruction + CR LF CR LF when there is an
// instruction, then the header text.
void BuildKbdIntPromptText(IKwByteString& out, const uint8_t* prompt, uint32_t promptLength, uint32_t index,
                           uint32_t count, const uint8_t* instruction, uint32_t instructionLength,
                           const IKwByteString& header);

}  // namespace qvn
