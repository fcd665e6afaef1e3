// User authentication against scripted servers: the service request, the
// "none" probe, the method loop, "password" and "keyboard-interactive",
// the prompts and the Login Agent traffic.

#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ssh/userauth/credential_cache.h"
#include "ssh/session/session_callback.h"
#include "ssh/userauth/ssh2_userauth.h"
#include "ssh/userauth/ssh2_userauth_kbdint.h"
#include "ssh/userauth/ssh2_userauth_password.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"
#include "userauth_harness.h"

using namespace qvn;
using namespace qvn::test;
using Strings = std::vector<std::string>;

namespace {

// The SSH message numbers the scripts use. 60 has no fixed meaning: after a password request it
// asks for a password change, after a keyboard-interactive request it carries the server's
// questions, so the method in progress decides how it is read.
constexpr uint8_t kFailure = 51, kSuccess = 52, kMethodReply = 60, kInfoResponse = 61;

Bytes Failure(const std::string& methods) { return Message(kFailure).Str(methods).Bool(false); }
Bytes Success() { return Message(kSuccess); }

// Answers the "none" probe with the method list.
void ServeProbe(ScriptedPeer& peer, const std::string& methods) {
  Fields f = peer.ExpectRequest("none");
  EXPECT_TRUE(f.AtEnd());
  peer.Send(Failure(methods));
}

// Reads a password request: its change flag, the password and (for a
// change) the new password.
struct PasswordRequest {
  bool change = false;
  std::string password, newPassword;
};
// The new password is on the wire only when the change flag is set, so the flag must be read
// first; reading a third string from a plain request would run past its end.
PasswordRequest ReadPasswordRequest(ScriptedPeer& peer) {
  Fields f = peer.ExpectRequest("password");
  PasswordRequest r;
  r.change = f.Bool();
  r.password = f.Str();
  if (r.change) r.newPassword = f.Str();
  EXPECT_TRUE(f.AtEnd());
  return r;
}

// Each prompt is a text and an echo flag: true lets the typed answer be seen, false asks for
// masking. The empty string before the count is the language tag. The count is taken from the list
// and so matches the prompts written; the test for a wrong count builds its message by hand.
Bytes InfoRequest(const std::string& name, const std::string& instruction,
                  const std::vector<std::pair<std::string, bool>>& prompts) {
  Message m(kMethodReply);
  m.Str(name).Str(instruction).Str("").U32(uint32_t(prompts.size()));
  for (const auto& p : prompts) m.Str(p.first).Bool(p.second);
  return m;
}

// Reads an INFO_RESPONSE's answers.
Strings ReadInfoResponse(ScriptedPeer& peer) {
  Fields f(peer.Read());
  EXPECT_EQ(f.type(), kInfoResponse);
  uint32_t n = f.U32();
  Strings answers;
  for (uint32_t i = 0; i < n && f.reader.ok(); ++i) answers.push_back(f.Str());
  EXPECT_TRUE(f.AtEnd());
  return answers;
}

// The same, or nothing when the client ended the connection instead.
std::optional<Strings> MaybeInfoResponse(ScriptedPeer& peer) {
  Bytes m = peer.Read();
  // An empty message stands for a closed connection, because a real one has at least its type
  // byte.
  if (m.empty()) return std::nullopt;
  Fields f(m);
  EXPECT_EQ(f.type(), kInfoResponse);
  uint32_t n = f.U32();
  Strings answers;
  for (uint32_t i = 0; i < n && f.reader.ok(); ++i) answers.push_back(f.Str());
  return answers;
}

void ExpectKbdIntRequest(ScriptedPeer& peer) {
  Fields f = peer.ExpectRequest("keyboard-interactive");
  EXPECT_EQ(f.Str(), "");  // language
  EXPECT_EQ(f.Str(), "");  // submethods
  EXPECT_TRUE(f.AtEnd());
}

Strings Tried(const std::string& method, bool ok) {
  return {"Trying '" + method + "' user auth. method...",
          "'" + method + "' user auth. method " + (ok ? "succeeded!" : "failed!")};
}

// Returns the 16 raw digest bytes in a string, not hex text, so it can be compared directly with a
// 16-byte cache key.
std::string Md5Hex(const std::string& data) {
  uint8_t d[16];
  MD5(reinterpret_cast<const uint8_t*>(data.data()), data.size(), d);
  return std::string(reinterpret_cast<char*>(d), 16);
}

}  // namespace

// The accepted service name must match the requested one exactly: a longer name with the right
// start, another service, other case and an empty name each give 0. Message 5 is the service
// request and 6 its acceptance.
TEST(UserAuthService, AcceptsExactlyTheUserAuthService) {
  struct Case {
    std::string accepted;
    int result;
  } cases[] = {{"ssh-userauth", 1}, {"ssh-userauthX", 0}, {"ssh-connection", 0}, {"SSH-USERAUTH", 0}, {"", 0}};
  for (const Case& c : cases) {
    AuthLink link;
    link.Serve([&](ScriptedPeer& peer) {
      Fields f(peer.Read());
      EXPECT_EQ(f.type(), 5);
      EXPECT_EQ(f.Str(), "ssh-userauth");
      EXPECT_TRUE(f.AtEnd());
      peer.Send(Message(6).Str(c.accepted));
    });
    EXPECT_EQ(link.Run(RequestUserAuthService), c.result) << c.accepted;
  }
}

TEST(UserAuthService, FailsWhenTheServerCloses) {
  AuthLink link;
  link.Serve([](ScriptedPeer& peer) { peer.Read(); });
  EXPECT_EQ(link.Run(RequestUserAuthService), 0);
}

TEST(UserAuthProbe, UnusableMethodListsFailWithoutTryingAnyMethod) {
  // Three replies that give no method to try. The first announces a 50-byte list but brings only 4
  // bytes, the second has a valid but empty list, the third ends after the type byte.
  Bytes cases[] = {
      Message(kFailure).U32(50).Raw({'p', 'a', 's', 's'}),  // length past the message
      Message(kFailure).Str("").Bool(false),                // empty list
      Message(kFailure),                                    // no list at all
  };
  for (const Bytes& reply : cases) {
    AuthLink link;
    link.SetOrder({"password"});
    // With a password in the profile the method could run without a prompt, so the empty log and
    // the closed connection show that it was not tried.
    link.params.password.AssignCString("secret");
    link.Serve([&](ScriptedPeer& peer) {
      peer.ExpectRequest("none");
      peer.Send(reply);
      EXPECT_TRUE(peer.Read().empty()) << "nothing more is sent";
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
    EXPECT_TRUE(link.ui.Log().empty());
    EXPECT_FALSE(link.engine.Flags() & kSsh2Authenticated);
  }
}

TEST(UserAuthProbe, SuccessForNoneIsALogin) {
  AuthLink link;
  link.SetOrder({"password"});
  link.Serve([](ScriptedPeer& peer) {
    peer.ExpectRequest("none");
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  // A login through the probe leaves this single line; there is no 'Trying' line for none, as
  // Tried() would expect for a listed method.
  EXPECT_EQ(link.ui.Log(), Strings{"'none' user auth. method succeeded!"});
  EXPECT_TRUE(link.engine.Flags() & kSsh2Authenticated);
}

TEST(UserAuthProbe, BannerBeforeTheAnswerReachesTheUserInterface) {
  AuthLink link;
  IKwByteString methods;
  link.Serve([](ScriptedPeer& peer) {
    peer.ExpectRequest("none");
    // Type 53 is a banner, not an answer: the probe must read on to the refusal behind it.
    peer.Send(Message(53).Str("Welcome").Str(""));
    peer.Send(Failure("password,publickey"));
  });
  // Here 1 means that a usable method list arrived, though the server refused none itself.
  EXPECT_EQ(link.Run([&](IKwSSH_v2_CLI& e) { return ProbeUserAuthNone(e, "alice", 5, methods); }), 1);
  EXPECT_STREQ(methods.GetString(), "password,publickey");
}

TEST(UserAuthLoop, TriesOnlyMethodsTheServerListsInProfileOrderIgnoringCase) {
  AuthLink link;
  // password is first and has a value, yet the server does not list it, so it is skipped without a
  // log line. The server's spelling of the other method differs in case; the request still uses
  // the client's own lower-case name.
  link.SetOrder({"password", "keyboard-interactive"});
  link.params.password.AssignCString("secret");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey,Keyboard-Interactive");
    ExpectKbdIntRequest(peer);
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_EQ(link.ui.Log(), Tried("keyboard-interactive", true));
}

TEST(UserAuthLoop, GoesOnAfterAFailedMethodAndStopsAtAnUnusedSlot) {
  AuthLink link;
  // password, an index without a name (passed over), keyboard-interactive,
  // end of the order, then a slot that must not be reached.
  link.prefs.userAuth[0] = 0;
  link.prefs.userAuth[1] = 9;
  link.prefs.userAuth[2] = 1;
  link.prefs.userAuth[3] = 0xFF;
  // If 0xFF were passed over like the 9, this slot would try password a second time and the
  // script's last read would not be empty.
  link.prefs.userAuth[4] = 0;
  link.params.password.AssignCString("wrong");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "password,keyboard-interactive");
    EXPECT_EQ(ReadPasswordRequest(peer).password, "wrong");
    peer.Send(Failure("password,keyboard-interactive"));
    ExpectKbdIntRequest(peer);
    peer.Send(Failure("password,keyboard-interactive"));
    EXPECT_TRUE(peer.Read().empty());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  Strings expected = Tried("password", false);
  for (const auto& s : Tried("keyboard-interactive", false)) expected.push_back(s);
  EXPECT_EQ(link.ui.Log(), expected);
  // The password prompt came after the refused profile password and was
  // cancelled (no answer queued).
  EXPECT_EQ(link.ui.Prompts().size(), 1u);
}

TEST(UserAuthLoop, AMethodTwiceInTheOrderIsTriedTwice) {
  AuthLink link;
  link.SetOrder({"keyboard-interactive", "keyboard-interactive"});
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    ExpectKbdIntRequest(peer);
    peer.Send(Failure("keyboard-interactive"));
    ExpectKbdIntRequest(peer);
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  Strings expected = Tried("keyboard-interactive", false);
  for (const auto& s : Tried("keyboard-interactive", true)) expected.push_back(s);
  EXPECT_EQ(link.ui.Log(), expected);
}

TEST(UserAuthPassword, TypedPasswordsIncludingAnEmptyOneAreSentAsTyped) {
  AuthLink link;
  link.SetOrder({"password"});
  // An empty answer is a password like any other and is sent; only a cancel, queued as nullopt or
  // caused by an empty queue, ends the asking.
  link.ui.Answer("");
  link.ui.Answer("right");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "password");
    PasswordRequest first = ReadPasswordRequest(peer);
    EXPECT_FALSE(first.change);
    EXPECT_EQ(first.password, "");
    peer.Send(Failure("password"));
    EXPECT_EQ(ReadPasswordRequest(peer).password, "right");
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  const std::string prompt = "Enter login password for 'alice@gw.example(192.0.2.7)'.";
  EXPECT_EQ(link.ui.Prompts(), (Strings{prompt, prompt}));
  EXPECT_EQ(link.ui.Captions(), (Strings{"User Auth. | SSH2", "User Auth. | SSH2"}));
  EXPECT_EQ(link.ui.Masked(), (std::vector<int>{1, 1}));
  // One look-up (nothing cached), then the password that worked replaces
  // whatever the agent held.
  EXPECT_EQ(link.ui.AgentTraffic(), (Strings{"700 ssh-password", "702 ssh-password", "701 ssh-password right"}));
}

TEST(UserAuthPassword, RefusedCachedPasswordIsRemovedBeforeTheUserIsAsked) {
  AuthLink link;
  link.SetOrder({"password"});
  link.params.password.AssignCString("profile");
  // The entry must sit under the key the client will compute itself, so it is made from the same
  // engine and without a request digest, as the password method does it.
  uint8_t key[16];
  ASSERT_EQ(MakeCredentialCacheKey(link.engine, nullptr, 0, key), 1);
  IKwAgentRequest stored;
  stored.kind = kPasswordCacheKind;
  stored.id = key;
  stored.idLength = 16;
  stored.secret = reinterpret_cast<const uint8_t*>("cached");
  stored.secretLength = 6;
  ASSERT_TRUE(link.ui.agent.Add(stored));
  link.ui.Answer("typed");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "password");
    EXPECT_EQ(ReadPasswordRequest(peer).password, "profile");
    peer.Send(Failure("password"));
    EXPECT_EQ(ReadPasswordRequest(peer).password, "cached");
    peer.Send(Failure("password"));
    EXPECT_EQ(ReadPasswordRequest(peer).password, "typed");
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  // 700 is a look-up, 702 a removal, 701 a store. The first 702 drops the refused cached password
  // before the prompt; the second belongs to storing the accepted one, which first clears the key
  // whether or not an entry is left.
  EXPECT_EQ(link.ui.AgentTraffic(), (Strings{"700 ssh-password found", "702 ssh-password", "702 ssh-password",
                                             "701 ssh-password typed"}));
  EXPECT_EQ(link.ui.Prompts().size(), 1u);
  IKwAgentKey* entry = link.ui.agent.Find(kPasswordCacheKind, key, 16);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->secret), size_t(entry->secretLength)), "typed");
}

TEST(UserAuthPassword, ExpiredPasswordWithoutPromptShowsTheDefaultTextAndCancelEndsTheMethod) {
  AuthLink link;
  link.SetOrder({"password"});
  link.params.password.AssignCString("old");
  link.ui.Answer(std::nullopt);
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "password");
    ReadPasswordRequest(peer);
    // Message 60 with an empty prompt: the client must supply its own text, naming the host and
    // address.
    peer.Send(Message(kMethodReply).Str("").Str(""));
    EXPECT_TRUE(peer.Read().empty());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  EXPECT_EQ(link.ui.Prompts(),
            Strings{"Your current password is expired!\nPlease enter a new password for\ngw.example(192.0.2.7)"});
  EXPECT_EQ(link.ui.Log(), Tried("password", false));
}

TEST(UserAuthPassword, RefusedNewPasswordIsAskedAgainAndTheNewPasswordIsCached) {
  AuthLink link;
  link.SetOrder({"password"});
  link.params.password.AssignCString("old");
  link.ui.Answer("weak");
  link.ui.Answer("Str0ng!");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "password");
    ReadPasswordRequest(peer);
    peer.Send(Message(kMethodReply).Str("Password expired. New password:").Str(""));
    PasswordRequest first = ReadPasswordRequest(peer);
    EXPECT_TRUE(first.change);
    EXPECT_EQ(first.password, "old");
    EXPECT_EQ(first.newPassword, "weak");
    // A second change request: the new password was not acceptable.
    peer.Send(Message(kMethodReply).Str("Too simple. New password:").Str(""));
    PasswordRequest second = ReadPasswordRequest(peer);
    // Still old: the refused weak does not become the current password, so both change requests
    // prove the account with the password the server called expired.
    EXPECT_EQ(second.password, "old");
    EXPECT_EQ(second.newPassword, "Str0ng!");
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_EQ(link.ui.Prompts(), (Strings{"Password expired. New password:", "Too simple. New password:"}));
  Strings traffic = link.ui.AgentTraffic();
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.back(), "701 ssh-password Str0ng!");
}

TEST(UserAuthPassword, AServerThatNeverTakesANewPasswordIsGivenUpOn) {
  AuthLink link;
  link.SetOrder({"password"});
  link.params.password.AssignCString("old");
  for (int i = 0; i < 10; ++i) link.ui.Answer("new" + std::to_string(i));
  int changeRequests = 0;
  link.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "password");
    for (;;) {
      Fields f(peer.Read());
      if (f.bytes.empty()) return;
      ReadUserAuthHead(f);
      // The plain requests for old and new5 have the flag clear and get the same reply, but are
      // not counted: eleven requests in total, nine of them changes.
      if (f.Bool()) ++changeRequests;
      peer.Send(Message(kMethodReply).Str("Again:").Str(""));
    }
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  // Five change rounds for the profile password (new0-new4); the typed
  // password new5 gets four more (new6-new9) before the answers run out
  // and the fifth prompt is a cancel.
  ASSERT_EQ(kMaxPasswordChangeRounds, 5);
  EXPECT_EQ(changeRequests, 9);
}

TEST(UserAuthPassword, WithNobodyToAnswerNoPasswordIsInventedForTheUser) {
  // Two ways to have nobody at the prompt: events are muted while a callback is still set, or
  // there is no callback. Both must act like a cancel, not like an empty typed answer.
  for (bool muted : {false, true}) {
    AuthLink link;
    link.SetOrder({"password", "keyboard-interactive"});
    if (muted) {
      link.params.eventsMuted = true;
    } else {
      link.params.callback = nullptr;
    }
    link.Serve([](ScriptedPeer& peer) {
      // password is listed and comes first in the order, but no password request may arrive: the
      // next message read has to be the keyboard-interactive one.
      ServeProbe(peer, "password,keyboard-interactive");
      // keyboard-interactive asks one question; no answer may be sent.
      ExpectKbdIntRequest(peer);
      peer.Send(InfoRequest("", "", {{"Password: ", false}}));
      EXPECT_TRUE(peer.Read().empty()) << "nothing was answered in the user's name";
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
  }
}

TEST(UserAuthPrompts, PromptAnswerStopsAtItsFirstZeroByte) {
  AuthLink link;
  // The length is given because the constructor for C strings would stop at the zero, and the test
  // would prove nothing.
  link.ui.Answer(std::string("abc\0def", 7));
  IKwByteString answer;
  EXPECT_EQ(link.Run([&](IKwSSH_v2_CLI& e) { return PromptUserAuthInput(answer, e, "Question?", true); }), 1);
  EXPECT_STREQ(answer.GetString(), "abc");
  EXPECT_EQ(link.ui.Masked(), std::vector<int>{0});
}

TEST(UserAuthPrompts, MessageBoxCaptionEndsInSsh2Once) {
  // The caption is checked for the exact ending ' | SSH2' with its leading space. So '| SSH2' does
  // not count as having it and gets it added, while a caption consisting of the ending alone is
  // left as it is.
  struct Case {
    const char* given;
    const char* shown;
  } cases[] = {{"Private Key", "Private Key | SSH2"},
               {"Private Key | SSH2", "Private Key | SSH2"},
               {" | SSH2", " | SSH2"},
               {"| SSH2", "| SSH2 | SSH2"},
               {"", " | SSH2"}};
  for (const Case& c : cases) {
    AuthLink link;
    link.ui.boxAnswer = 4;
    EXPECT_EQ(link.Run([&](IKwSSH_v2_CLI& e) { return ShowSsh2MessageBox(0x35, c.given, e, "text"); }), 4);
    EXPECT_EQ(link.ui.Boxes(), Strings{std::string(c.shown) + "|text"});
  }
  AuthLink silent;
  silent.params.callback = nullptr;
  // Without a callback no box can appear, and the caller gets 2 instead of an answer from the user
  // interface.
  EXPECT_EQ(silent.Run([](IKwSSH_v2_CLI& e) { return ShowSsh2MessageBox(0x35, "X", e, "text"); }), 2);
}

TEST(UserAuthCredentialKey, IsMd5OverUserHostKeyAndRequestDigest) {
  AuthLink link;
  uint8_t key[16];
  ASSERT_EQ(MakeCredentialCacheKey(link.engine, nullptr, 0, key), 1);
  // The harness logs in as alice with the host key host-key-blob; the parts are joined without a
  // separator. Because the server's key is part of the input, a password stored for one server is
  // not found under another key.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 16), Md5Hex("alicehost-key-blob"));
  const uint8_t digest[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(MakeCredentialCacheKey(link.engine, digest, 16, key), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 16),
            Md5Hex("alicehost-key-blob" + std::string(reinterpret_cast<const char*>(digest), 16)));

  // No key, and so no Login Agent traffic, without a user or a host key.
  link.params.user.Empty();
  EXPECT_EQ(MakeCredentialCacheKey(link.engine, nullptr, 0, key), 0);
  // The user is put back first, so the second refusal can only come from the missing host key.
  link.params.user.AssignCString("alice");
  link.engine.hostKey.reset();
  EXPECT_EQ(MakeCredentialCacheKey(link.engine, nullptr, 0, key), 0);
  IKwByteString found;
  EXPECT_EQ(AccessPasswordCache(link.engine, nullptr, kEventAgentLookup, &found), 0);
  EXPECT_TRUE(link.ui.AgentTraffic().empty());
}

TEST(KbdIntPromptText, LaysOutLinesStepInstructionAndHeader) {
  IKwByteString header("HEADER");
  // Each prompt line gets '> ' in front and ends in CRLF, then come a blank line, the step, the
  // instruction after '[*] ' if there is one, and the header. A lone CR, a lone LF and a CRLF each
  // end one line, so the third prompt has the lines a, b and c. Its final line end adds a further
  // blank line without '> ', while an empty line in the middle keeps its '> ' and an empty prompt
  // has none at all.
  struct Case {
    std::string prompt, instruction;
    uint32_t index, count;
    std::string shown;
  } cases[] = {
      {"First line\r\nSecond", "Do it", 1, 2, "> First line\r\n> Second\r\n\r\n(Step 1 of 2)\r\n[*] Do it\r\n\r\nHEADER"},
      {"Password: ", "", 1, 1, "> Password: \r\n\r\n(Step 1 of 1)\r\nHEADER"},
      {"a\rb\nc\r\n", "", 3, 4, "> a\r\n> b\r\n> c\r\n\r\n\r\n(Step 3 of 4)\r\nHEADER"},
      {"a\n\nb", "", 1, 1, "> a\r\n> \r\n> b\r\n\r\n(Step 1 of 1)\r\nHEADER"},
      {"", "I", 2, 2, "\r\n\r\n(Step 2 of 2)\r\n[*] I\r\n\r\nHEADER"},
  };
  for (const Case& c : cases) {
    IKwByteString out;
    BuildKbdIntPromptText(out, reinterpret_cast<const uint8_t*>(c.prompt.data()), uint32_t(c.prompt.size()), c.index,
                          c.count, reinterpret_cast<const uint8_t*>(c.instruction.data()),
                          uint32_t(c.instruction.size()), header);
    EXPECT_EQ(std::string(out.GetString(), size_t(out.length)), c.shown) << c.prompt;
  }
}

TEST(UserAuthKbdInt, PromptsCarryTheHeaderAndEchoAndAnswersGoBackInOrder) {
  struct Case {
    // The header shows the name from the server's request when it has one, otherwise user and
    // address. The second case leaves the address empty, so only PAM can supply the text.
    std::string name, ip, header;
  } cases[] = {{"", "192.0.2.7", "Keyboard-Interactive User Auth.\r\nfor alice@192.0.2.7"},
               {"PAM", "", "Keyboard-Interactive User Auth.\r\nfor PAM"}};
  for (const Case& c : cases) {
    AuthLink link;
    link.SetOrder({"keyboard-interactive"});
    link.params.ipText.AssignCString(c.ip.c_str());
    link.ui.Answer("one");
    link.ui.Answer("two");
    link.Serve([&](ScriptedPeer& peer) {
      ServeProbe(peer, "keyboard-interactive");
      ExpectKbdIntRequest(peer);
      peer.Send(InfoRequest(c.name, "", {{"Code:", true}, {"PIN:", false}}));
      EXPECT_EQ(ReadInfoResponse(peer), (Strings{"one", "two"}));
      peer.Send(Success());
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 1);
    EXPECT_EQ(link.ui.Prompts(), (Strings{"> Code:\r\n\r\n(Step 1 of 2)\r\n" + c.header,
                                          "> PIN:\r\n\r\n(Step 2 of 2)\r\n" + c.header}));
    EXPECT_EQ(link.ui.Masked(), (std::vector<int>{0, 1}));
    EXPECT_EQ(link.ui.Captions(), (Strings{"User Auth. | SSH2", "User Auth. | SSH2"}));
  }
}

TEST(UserAuthKbdInt, RequestWithoutPromptsIsAnsweredAtOnceAndNothingIsCached) {
  AuthLink link;
  link.SetOrder({"keyboard-interactive"});
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    ExpectKbdIntRequest(peer);
    peer.Send(InfoRequest("", "Welcome", {}));
    // A request without questions still calls for a response, with zero answers; this script sends
    // its verdict only after reading one.
    EXPECT_TRUE(ReadInfoResponse(peer).empty());
    peer.Send(Success());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_TRUE(link.ui.Prompts().empty());
  for (const std::string& t : link.ui.AgentTraffic()) EXPECT_NE(t.substr(0, 3), "701") << t;
}

TEST(UserAuthKbdInt, FailureWithoutAnyRequestEndsTheMethodAfterOneExchange) {
  AuthLink link;
  link.SetOrder({"keyboard-interactive"});
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    ExpectKbdIntRequest(peer);
    // Refused before a single question was asked, so the client closes instead of requesting the
    // method again. In the next test the refusal follows a typed answer, and there it does lead to
    // a new exchange.
    peer.Send(Failure("keyboard-interactive"));
    EXPECT_TRUE(peer.Read().empty());
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
}

TEST(UserAuthKbdInt, WrongAnswersAreAskedAgainInANewExchangeUntilCancel) {
  AuthLink link;
  link.SetOrder({"keyboard-interactive"});
  link.ui.Answer("wrong1");
  link.ui.Answer("wrong2");
  int exchanges = 0;
  link.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    // The script places no limit on exchanges; the loop ends only when the client stops, so the
    // count shows when that was: after wrong1, wrong2 and the cancelled third prompt.
    for (;;) {
      Fields f(peer.Read());
      if (f.bytes.empty()) return;
      ++exchanges;
      peer.Send(InfoRequest("", "", {{"Password: ", false}}));
      if (!MaybeInfoResponse(peer)) return;
      peer.Send(Failure("keyboard-interactive"));
    }
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  EXPECT_EQ(exchanges, 3);  // the third prompt was cancelled
  EXPECT_EQ(link.ui.Prompts().size(), 3u);
  for (const std::string& t : link.ui.AgentTraffic()) EXPECT_NE(t.substr(0, 3), "701") << t;
}

// One keyboard-interactive server step: the request it sends and the answer
// it takes.
struct Step {
  Bytes request;
  // The request must hold exactly one question, since ServeSteps compares the whole answer list
  // with this one text.
  std::string answer;
};

// A server that asks the steps in order and accepts only the right
// answers; a wrong answer gets FAILURE.
void ServeSteps(ScriptedPeer& peer, const std::vector<Step>& steps, int exchanges) {
  ServeProbe(peer, "keyboard-interactive");
  // exchanges limits how often the client may start over. With 1, a single wrong answer leaves it
  // no second request that the script would serve.
  for (int e = 0; e < exchanges; ++e) {
    ExpectKbdIntRequest(peer);
    bool failed = false;
    for (const Step& s : steps) {
      peer.Send(s.request);
      Strings answers = ReadInfoResponse(peer);
      if (answers != Strings{s.answer}) {
        peer.Send(Failure("keyboard-interactive"));
        failed = true;
        break;
      }
    }
    if (!failed) {
      peer.Send(Success());
      return;
    }
  }
}

TEST(UserAuthKbdInt, AcceptedAnswersAreReplayedInTheNextSessionAndDroppedWhenRefused) {
  // The recorder holds the simulated agent, so sharing it is what carries cached answers from one
  // link to the next. Its prompt list also keeps growing, so the counts below are totals: 2, 2, 4,
  // 4.
  UiRecorder ui;
  std::vector<Step> steps = {{InfoRequest("", "", {{"Password: ", false}}), "pw"},
                             {InfoRequest("", "", {{"Token: ", true}}), "123"}};
  {
    AuthLink first(&ui);
    first.SetOrder({"keyboard-interactive"});
    ui.Answer("pw");
    ui.Answer("123");
    first.Serve([&](ScriptedPeer& peer) { ServeSteps(peer, steps, 1); });
    EXPECT_EQ(first.Run(AuthenticateUser), 1);
    EXPECT_EQ(ui.Prompts().size(), 2u);
  }
  {
    // Same user, same server key: no prompt at all.
    AuthLink second(&ui);
    second.SetOrder({"keyboard-interactive"});
    second.Serve([&](ScriptedPeer& peer) { ServeSteps(peer, steps, 1); });
    EXPECT_EQ(second.Run(AuthenticateUser), 1);
    EXPECT_EQ(ui.Prompts().size(), 2u);
  }
  {
    // The token changed: the cached answer is refused and removed, and the
    // user is asked in a second exchange (the password step is replayed
    // only in the first).
    std::vector<Step> changed = {steps[0], {steps[1].request, "456"}};
    AuthLink third(&ui);
    third.SetOrder({"keyboard-interactive"});
    // The first exchange replays pw, which passes, and 123, which is refused. In the second
    // exchange nothing is replayed, so both answers are queued and the total rises from 2 to 4.
    ui.Answer("pw");
    ui.Answer("456");
    third.Serve([&](ScriptedPeer& peer) { ServeSteps(peer, changed, 2); });
    EXPECT_EQ(third.Run(AuthenticateUser), 1);
    EXPECT_EQ(ui.Prompts().size(), 4u);
  }
  {
    AuthLink fourth(&ui);
    fourth.SetOrder({"keyboard-interactive"});
    std::vector<Step> changed = {steps[0], {steps[1].request, "456"}};
    // A single exchange is enough only if both pw and 456 come from the cache; the stale 123 would
    // be refused and end the script.
    fourth.Serve([&](ScriptedPeer& peer) { ServeSteps(peer, changed, 1); });
    EXPECT_EQ(fourth.Run(AuthenticateUser), 1);
    EXPECT_EQ(ui.Prompts().size(), 4u) << "the new answers were cached";
  }
}

TEST(UserAuthKbdInt, AnswersAreCachedOnlyWhenTheLoginSucceeds) {
  // A server that re-asks the identical question after a wrong answer (as
  // PAM does) and finally refuses: nothing may be cached.
  AuthLink link;
  link.SetOrder({"keyboard-interactive"});
  link.ui.Answer("wrong1");
  link.ui.Answer("wrong2");
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    ExpectKbdIntRequest(peer);
    peer.Send(InfoRequest("", "", {{"Password: ", false}}));
    ReadInfoResponse(peer);
    // The repeated question comes without a failure message. An answer followed by another request
    // is therefore no proof that it was right, and storing must wait for the final success.
    peer.Send(InfoRequest("", "", {{"Password: ", false}}));
    ReadInfoResponse(peer);
    peer.Send(Failure("keyboard-interactive"));
    ExpectKbdIntRequest(peer);
    peer.Send(InfoRequest("", "", {{"Password: ", false}}));
    EXPECT_FALSE(MaybeInfoResponse(peer)) << "third prompt cancelled";
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  for (const std::string& t : link.ui.AgentTraffic()) EXPECT_NE(t.substr(0, 3), "701") << t;
  EXPECT_EQ(link.ui.agent.head, nullptr);
}

TEST(UserAuthKbdInt, AReAskedQuestionIsNotAnsweredFromTheCacheAgain) {
  UiRecorder ui;
  // One message used for both sessions, byte for byte, so the second session's look-up finds the
  // answer stored by the first.
  Bytes question = InfoRequest("", "", {{"Password: ", false}});
  {
    AuthLink first(&ui);
    first.SetOrder({"keyboard-interactive"});
    ui.Answer("stale");
    first.Serve([&](ScriptedPeer& peer) {
      ServeProbe(peer, "keyboard-interactive");
      ExpectKbdIntRequest(peer);
      peer.Send(question);
      ReadInfoResponse(peer);
      peer.Send(Success());
    });
    ASSERT_EQ(first.Run(AuthenticateUser), 1);
  }
  // The server re-asks after the replayed answer instead of failing: the
  // replay is not repeated; the user is asked and the new answer replaces
  // the old one.
  AuthLink second(&ui);
  second.SetOrder({"keyboard-interactive"});
  ui.Answer("fresh");
  Strings received;
  second.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "keyboard-interactive");
    ExpectKbdIntRequest(peer);
    // Five rounds at most, so a client that kept replaying stale would end in a failed comparison,
    // not in an endless loop.
    for (int i = 0; i < 5; ++i) {
      peer.Send(question);
      std::optional<Strings> a = MaybeInfoResponse(peer);
      if (!a || a->empty()) break;
      received.push_back((*a)[0]);
      if ((*a)[0] == "fresh") {
        peer.Send(Success());
        return;
      }
    }
  });
  EXPECT_EQ(second.Run(AuthenticateUser), 1);
  EXPECT_EQ(received, (Strings{"stale", "fresh"}));
  Strings traffic = ui.AgentTraffic();
  ASSERT_GE(traffic.size(), 2u);
  EXPECT_EQ(traffic.back().substr(0, 14), "701 ssh-kbdint");
  EXPECT_EQ(ui.agent.head->next, nullptr) << "one entry, the fresh answer";
}

TEST(UserAuthKbdInt, MalformedAndOversizedRequestsEndTheMethodWithAnError) {
  Message twoPromptsOneGiven(kMethodReply);
  twoPromptsOneGiven.Str("").Str("").Str("").U32(2).Str("Password: ").Bool(false);
  Message tooMany(kMethodReply);
  tooMany.Str("").Str("").Str("").U32(kMaxKbdIntPrompts + 1);
  // i runs up to and including the limit, so there are limit plus one complete questions. The
  // message is well formed and only the limit can reject it; the 101 in the expected text follows
  // from a limit of 100.
  for (uint32_t i = 0; i <= kMaxKbdIntPrompts; ++i) tooMany.Str("Q").Bool(false);
  struct Case {
    Bytes request;
    std::string error;
  } cases[] = {{twoPromptsOneGiven, "[ ERROR   ] The server sent a malformed keyboard-interactive request."},
               {tooMany, "[ ERROR   ] The server asked 101 keyboard-interactive questions at once."}};
  for (const Case& c : cases) {
    AuthLink link;
    link.SetOrder({"keyboard-interactive"});
    // Far more answers than either request needs, so a client that asked before checking would not
    // be stopped by a cancel; the empty prompt list then means the check came first.
    for (int i = 0; i < 200; ++i) link.ui.Answer("x");
    link.Serve([&](ScriptedPeer& peer) {
      ServeProbe(peer, "keyboard-interactive");
      ExpectKbdIntRequest(peer);
      peer.Send(c.request);
      EXPECT_TRUE(peer.Read().empty());
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
    Strings expected = {"Trying 'keyboard-interactive' user auth. method...", c.error,
                        "'keyboard-interactive' user auth. method failed!"};
    EXPECT_EQ(link.ui.Log(), expected);
    EXPECT_TRUE(link.ui.Prompts().empty());
  }
}

TEST(UserAuthKbdInt, AServerLoopingWithoutQuestionsIsNotFollowedForever) {
  // Within one exchange: requests without prompts, again and again.
  {
    AuthLink link;
    link.SetOrder({"keyboard-interactive"});
    int requests = 0;
    link.Serve([&](ScriptedPeer& peer) {
      ServeProbe(peer, "keyboard-interactive");
      ExpectKbdIntRequest(peer);
      for (;;) {
        peer.Send(InfoRequest("", "", {}));
        ++requests;
        Fields f(peer.Read());
        if (f.bytes.empty()) return;
      }
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
    // The counter is raised after sending and before the read, so it includes the request the
    // client no longer answers: kMaxKbdIntRequests are answered, the one after that ends the
    // method.
    EXPECT_EQ(requests, kMaxKbdIntRequests + 1);
  }
  // Across exchanges: each one is refused after a request without prompts.
  {
    AuthLink link;
    link.SetOrder({"keyboard-interactive"});
    int exchanges = 0;
    link.Serve([&](ScriptedPeer& peer) {
      ServeProbe(peer, "keyboard-interactive");
      for (;;) {
        Fields f(peer.Read());
        if (f.bytes.empty()) return;
        ++exchanges;
        peer.Send(InfoRequest("", "", {}));
        peer.Read();
        peer.Send(Failure("keyboard-interactive"));
      }
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
    // A refusal after an exchange that asked nothing allows one more try and no further ones,
    // unlike refused typed answers, where the user can cancel at each prompt.
    EXPECT_EQ(exchanges, 2);
  }
}
