/*
 * Runs keyboard-interactive logins as a loop that sends one packet and lets the reply decide the
 * next. The packet starts as the authentication request and is then refilled for each
 * INFO_REQUEST, either from the Login Agent or from answers the user types. The MD5 digest of a
 * request ties together the cached answer, the record of what was replayed and the typed answers
 * waiting to be stored. Authenticate allows cached answers in its first exchange only, and uses
 * the state left by each exchange to decide whether another is worthwhile.
 */
#include "ssh/userauth/ssh2_userauth_kbdint.h"

#include <array>
#include <cstring>
#include <vector>

#include "ssh/userauth/credential_cache.h"
#include "ssh/crypto/md5_digest.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "ssh/userauth/ssh2_userauth_wire.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {

using Digest = std::array<uint8_t, 16>;

// A complete INFO_RESPONSE payload, held with the digest of the request it answered until the
// outcome of the login is known.
struct TypedResponse {
  Digest digest;
  IKwByteString response;
};

void AppendText(IKwByteString& out, const uint8_t* bytes, uint32_t n) {
  if (n > 0) out.AppendBytes(bytes, int32_t(n));
}

// "Keyboard-Interactive User Auth.\r\nfor NAME[@IP]": the request's name, or
// the login user when the request has none.
void BuildHeaderText(IKwByteString& out, IKwSSH_v2_CLI& engine, const uint8_t* name, uint32_t nameLength) {
  out.AssignCString("Keyboard-Interactive User Auth.\r\nfor ");
  if (nameLength > 0) {
    AppendText(out, name, nameLength);
  } else if (IKwConnectionParams* params = engine.ConnectionParams()) {
    out.AppendBytes(params->user.GetString(), params->user.length);
  }
  IKwByteString ip;
  if (AppendGatewayIpText(ip, engine)) {
    out.Append("@");
    out.AppendBytes(ip.GetString(), ip.length);
  }
}

// Runs only after SUCCESS, so answers from a failed exchange are dropped with the vector and never
// reach the agent.
void StoreTypedAnswers(IKwSSH_v2_CLI& engine, std::vector<TypedResponse>& typed) {
  for (TypedResponse& t : typed) {
    uint8_t digest[16];
    std::memcpy(digest, t.digest.data(), 16);
    // Replaces what the agent may hold for the question (entries are never
    // replaced by a store alone).
    ForgetCachedKbdIntAnswers(digest, engine);
    AccessKbdIntCache(digest, engine, kEventAgentAdd, t.response);
  }
}

}  // namespace

void BuildKbdIntPromptText(IKwByteString& out, const uint8_t* prompt, uint32_t promptLength, uint32_t index,
                           uint32_t count, const uint8_t* instruction, uint32_t instructionLength,
                           const IKwByteString& header) {
  out.Empty();
  // For "Code\r\nPIN:" the CR at 4 ends the line "Code", the LF at 5 is skipped and start becomes
  // 6, leaving "PIN:" for the tail. The result is "> Code", CR LF, "> PIN:".
  uint32_t start = 0;
  for (uint32_t i = 0; i < promptLength; ++i) {
    uint8_t c = prompt[i];
    if (c != '\r' && c != '\n') continue;
    out.Append("> ");
    AppendText(out, prompt + start, i - start);
    out.Append("\r\n");
    // Takes CR LF as one line end; otherwise the LF would add an empty "> " line.
    if (c == '\r' && i + 1 < promptLength && prompt[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < promptLength) {
    out.Append("> ");
    AppendText(out, prompt + start, promptLength - start);
  }
  // Two 10-digit numbers make 37 characters at most, so the text fits the buffer.
  char step[64];
  std::snprintf(step, sizeof(step), "\r\n\r\n(Step %u of %u)\r\n", index, count);
  out.Append(step);
  if (instructionLength > 0) {
    out.Append("[*] ");
    AppendText(out, instruction, instructionLength);
    out.Append("\r\n\r\n");
  }
  out.AppendBytes(header.GetString(), header.length);
}

int RunKeyboardInteractiveExchange(IKwKbdIntState& state, IKwSSH_v2_CLI& engine, bool allowCachedAnswers) {
  IKwConnectionParams* params = engine.ConnectionParams();
  // Reset for each exchange, because the caller uses it to judge the latest one; `stop` is only
  // ever set, never cleared.
  state.userAnswered = false;
  IKwByteString packet;
  {
    SshWriter w(packet);
    BeginUserAuthRequest(w, params ? params->user.GetString() : "", params ? params->user.length : 0,
                         "keyboard-interactive");
    w.PutString("");  // language
    w.PutString("");  // submethods
  }
  bool sawRequest = false;
  bool lastFromAgent = false;
  Digest digest{};
  // Digests already answered from the agent in this exchange, which keeps a server that repeats
  // its question from getting the same cached answer in a loop.
  std::vector<Digest> replayed;
  std::vector<TypedResponse> typed;  // kept for the Login Agent until SUCCESS
  int requests = 0;

  for (;;) {
    const uint8_t* reply = nullptr;
    int32_t replyLength = 0;
    if (!engine.SendPayloadAndWait(packet, {kMsgUserauthSuccess, kMsgUserauthFailure, kMsgUserauthMethodReply},
                            &reply, &replyLength)) {
      // A failed send or read leaves nothing to retry on, so the whole method ends.
      state.stop = true;
      return 0;
    }
    if (reply[0] == kMsgUserauthSuccess) {
      StoreTypedAnswers(engine, typed);
      return 1;
    }
    if (reply[0] == kMsgUserauthFailure) {
      // No request at all: the server refuses the method itself.
      if (!sawRequest) state.stop = true;
      // The failure followed directly on a cached answer, so that entry is removed and can't spoil
      // the next attempt. `digest` still names the last request here.
      if (lastFromAgent) {
        uint8_t d[16];
        std::memcpy(d, digest.data(), 16);
        ForgetCachedKbdIntAnswers(d, engine);
      }
      return 0;
    }

    // INFO_REQUEST
    if (++requests > kMaxKbdIntRequests) {
      NotifyEngineText(engine, kEventError, "The server sent more than %d keyboard-interactive requests.",
                       kMaxKbdIntRequests);
      state.stop = true;
      return 0;
    }
    uint8_t d[16];
    // The digest covers the whole message, type byte, texts and echo flags included, so a prompt
    // that carries a changing challenge never matches an earlier entry.
    ComputeMd5Digest(d, reply, size_t(replyLength));
    std::memcpy(digest.data(), d, 16);
    sawRequest = true;
    lastFromAgent = false;

    bool replayedBefore = false;
    for (const Digest& r : replayed) replayedBefore = replayedBefore || r == digest;
    if (replayedBefore) {
      // The same question again right after the cached answers: they were
      // refused. Forget them and ask the user.
      ForgetCachedKbdIntAnswers(d, engine);
    } else if (allowCachedAnswers && AccessKbdIntCache(d, engine, kEventAgentLookup, packet)) {
      replayed.push_back(digest);
      lastFromAgent = true;
      continue;
    }

    // A header field that is short or runs past the message leaves the
    // request without prompts.
    SshReader r(reply + 1, size_t(replyLength - 1));
    const uint8_t* name = nullptr;
    const uint8_t* instruction = nullptr;
    const uint8_t* language = nullptr;
    uint32_t nameLength = 0, instructionLength = 0, languageLength = 0;
    uint32_t count = 0;
    if (!(r.ReadString(name, nameLength) && r.ReadString(instruction, instructionLength) &&
          r.ReadString(language, languageLength) && r.ReadUint32(count)))
      count = 0;

    packet.Empty();
    SshWriter w(packet);
    w.PutByte(kMsgUserauthInfoResponse);
    w.PutUint32(count);
    // A request without prompts still needs a reply: the type byte and a zero count, 5 bytes in
    // all. Nothing is recorded, as the user was not asked.
    if (count == 0) continue;
    if (count > kMaxKbdIntPrompts) {
      NotifyEngineText(engine, kEventError, "The server asked %u keyboard-interactive questions at once.", count);
      state.stop = true;
      return 0;
    }

    // Every prompt must be there in full before the user sees the first.
    struct Prompt {
      const uint8_t* text = nullptr;
      uint32_t length = 0;
      bool echo = false;
    };
    // The count was checked above, so a number sent by the server can't force a huge allocation.
    // The prompts hold pointers into `reply` and are used up before the next send.
    std::vector<Prompt> prompts(count);
    for (Prompt& p : prompts) {
      if (!r.ReadString(p.text, p.length) || !r.ReadBool(p.echo)) {
        NotifyEngineText(engine, kEventError, "The server sent a malformed keyboard-interactive request.");
        state.stop = true;
        return 0;
      }
    }
    IKwByteString header;
    BuildHeaderText(header, engine, name, nameLength);
    for (uint32_t i = 1; i <= count; ++i) {
      const Prompt& p = prompts[i - 1];
      IKwByteString text;
      BuildKbdIntPromptText(text, p.text, p.length, i, count, instruction, instructionLength, header);
      IKwByteString answer;
      // A cancelled prompt sets `stop`, so the user is not asked again by a new exchange.
      if (!PromptUserAuthInput(answer, engine, text.GetString(), p.echo)) {
        state.stop = true;
        return 0;
      }
      // Answers are appended in prompt order, one for each prompt, to match the count already
      // written; an empty answer still takes its place.
      w.PutString(answer.GetString(), size_t(answer.length));
    }
    state.userAnswered = true;
    bool replaced = false;
    // If the same question was asked twice in this exchange, the later answer replaces the earlier
    // one, so only the answer given last can be stored.
    for (TypedResponse& t : typed) {
      if (t.digest == digest) {
        t.response.CopyFrom(packet);
        replaced = true;
      }
    }
    if (!replaced) {
      typed.push_back(TypedResponse{digest, IKwByteString()});
      typed.back().response.CopyFrom(packet);
    }
  }
}

// Say the agent holds an outdated answer: the first exchange sends it, gets FAILURE and removes
// the entry. The second runs without the cache and asks the user. That is why the second exchange
// does not depend on userAnswered, while each later one does.
int IKwSSH_v2_UserAuth_keyboard_interactive::Authenticate(IKwSSH_v2_CLI& engine) {
  IKwKbdIntState state;
  if (RunKeyboardInteractiveExchange(state, engine, true)) return 1;
  if (state.stop) return 0;
  while (!engine.IsClosed()) {
    if (RunKeyboardInteractiveExchange(state, engine, false)) return 1;
    if (state.stop) return 0;
    // Refused without the user having typed anything: trying again would
    // only repeat the same exchange.
    if (!state.userAnswered) return 0;
  }
  return 0;
}

}  // namespace qvn
