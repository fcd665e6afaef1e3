// The modem link against a scripted Hayes modem on the far end of a
// pseudo-terminal made for each case.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "link_recorder.h"
#include "peers/scripted_modem.h"
#include "platform/code_page.h"
#include "ssh/link/modem_link.h"
#include "ssh/link/modem_lines.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// What a close that is not quiet reports, in this order, whatever ended the session. The last
// entry is the status WaitForClosed waits for, so once that returns the whole list has been
// recorded.
const Lines kClosing = {"<100,11,0>", "", "Session closed.", "<100,12,1>"};

std::u16string Wide(const std::string& s) {
  IKwWideString w;
  w.AssignMultiByte(s.data(), int32_t(s.size()), CP_UTF8);
  return std::u16string(w.GetString());
}

// An empty number makes the link wait for incoming calls instead of dialling, and an empty device
// name lets it choose the line itself.
std::unique_ptr<IKwLinkOptions_TAPI> ModemOptions(const std::string& number, const std::string& device = "",
                                                  uint32_t breakMs = 0) {
  auto options = std::make_unique<IKwLinkOptions_TAPI>();
  options->number.Reassign(Wide(number).c_str());
  options->deviceName.Reassign(Wide(device).c_str());
  options->breakMs = breakMs;
  return options;
}

// The texts and statuses, with a leading time stamp written as "<stamp>".
Lines Events(const LinkRecorder& sink) {
  // Anchored at the start, so only a leading stamp is replaced: "(dddd/dd/dd, dd:dd:dd) Answering
  // incoming call..." becomes "<stamp> Answering incoming call...". Events without a stamp pass
  // through unchanged.
  static const std::regex stamp(R"(^\(\d{4}/\d{2}/\d{2}, \d{2}:\d{2}:\d{2}\))");
  Lines events;
  for (const std::string& e : sink.Events()) events.push_back(std::regex_replace(e, stamp, "<stamp>"));
  return events;
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fills n bytes from a linear congruential generator, so a seed gives the same bytes on every run.
// The unsigned product wraps by definition, and the byte is taken from bits 16 to 23 because the
// low bits of such a generator repeat quickly.
std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  // "+++" is the modem's escape; keep it out of the call's bytes.
  for (size_t i = 2; i < n; ++i) {
    // Changing the third plus is enough for longer runs too: "+++++" becomes "++-++", since the
    // scan then sees the '-' it has just written.
    if (s[i] == '+' && s[i - 1] == '+' && s[i - 2] == '+') s[i] = '-';
  }
  return s;
}

// One link on one scripted modem; the link goes before the modem.
struct ModemCall {
  explicit ModemCall(ScriptedModem::Responder responder = nullptr) : modem(std::move(responder)) {}

  bool Open(const std::string& number, std::vector<std::string> candidates = {}, const std::string& device = "",
            uint32_t breakMs = 0) {
    // Without a list, the case's own scripted modem is the only line the link can find.
    if (candidates.empty()) candidates.push_back(modem.path());
    link = std::make_unique<IKwLink_TAPI>(std::move(candidates));
    link->SetSink(&sink);
    // True only means that the session has started. A line that cannot be opened or a call that
    // fails shows up later in the sink, as a text followed by the closing events.
    return link->Open(ModemOptions(number, device, breakMs));
  }

  // Members are destroyed in reverse order, so the link ends first, while the sink can still take
  // its reports and the modem can still answer its hang-up. Keep the link last.
  ScriptedModem modem;
  LinkRecorder sink;
  std::unique_ptr<IKwLink_TAPI> link;
};

// The session thread ends right after its last status.
bool WaitUntilNotRunning(const IKwLink& link, std::chrono::milliseconds within = 20s) {
  // Polls because the final status is reported slightly before IsRunning() turns false; a test
  // that checked right after WaitForClosed could still see a running link.
  auto start = Clock::now();
  while (link.IsRunning() && Clock::now() - start < within) std::this_thread::sleep_for(5ms);
  return !link.IsRunning();
}

// Closes the link and gives how long the session took to end.
std::chrono::milliseconds CloseAndTime(ModemCall& call, bool quiet = false) {
  auto start = Clock::now();
  call.link->Close(quiet);
  // A quiet close sends no closing status, so waiting for one would only time out; the end of the
  // session is then visible through IsRunning() alone.
  if (!quiet) {
    EXPECT_TRUE(call.sink.WaitForClosed(20000)) << call.sink.Dump();
  }
  EXPECT_TRUE(WaitUntilNotRunning(*call.link));
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Builds a responder that scripts the replies to dialling and answering and leaves the rest to the
// default modem. An empty list means silence, so Answering({}) leaves a dialled call pending. The
// lists are captured by value because the responder outlives this call.
ScriptedModem::Responder Answering(std::vector<std::string> toDial, std::vector<std::string> toAnswer = {}) {
  return [toDial, toAnswer](const std::string& command) {
    if (command.rfind("ATD", 0) == 0) return toDial;
    if (command.rfind("ATA", 0) == 0) return toAnswer;
    return ScriptedModem::DefaultReply(command);
  };
}

TEST(ModemLink, DialsConnectsAndCarriesBytesBothWays) {
  struct Case {
    const char* connect;
    // The speed text appears only when the result carries a rate: "CONNECT 33600/ARQ" yields 33600
    // without the suffix, and a bare "CONNECT" yields no text.
    Lines speedText;
  } cases[] = {
      {"CONNECT 33600/ARQ", {"Connection speed is 33600bps..."}},
      {"CONNECT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    ModemCall call(Answering({c.connect}));
    ASSERT_TRUE(call.Open("5551234"));
    EXPECT_TRUE(call.link->IsRunning());
    // This status is the last event of connecting, so after it the whole list can be compared
    // without a race.
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    EXPECT_TRUE(call.link->IsConnected());
    Lines connected = Concat({call.modem.path() + " initialized.", "Dialing 5551234...", "Connected to 5551234."},
                             Concat(c.speedText, {"<150,11,0>", "<100,10,0>"}));
    EXPECT_EQ(Events(call.sink), connected);
    // The line was asked, initialised, then the number dialled, in that order.
    EXPECT_EQ(call.modem.Commands(), (Lines{"AT", "ATZ", "ATE0V1", "ATDT5551234"}));

    // Different seeds, so bytes echoed back to their sender could not pass for the other side's
    // data. Both directions are under way together, as neither is waited for until everything has
    // been handed over.
    std::string down = Pattern(200000, 1), up = Pattern(150000, 2);
    ASSERT_TRUE(call.modem.Send(down));
    // 150000 bytes in steps of 7000 make 21 full pieces and a last one of 3000, which substr cuts
    // to what is left.
    for (size_t at = 0; at < up.size(); at += 7000) {
      std::string piece = up.substr(at, 7000);
      ASSERT_EQ(call.link->Write(piece.data(), int32_t(piece.size())), int32_t(piece.size()));
    }
    ASSERT_TRUE(call.sink.WaitForData(down.size()));
    ASSERT_TRUE(call.modem.WaitForData(up.size()));
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not 200000
    // bytes.
    EXPECT_TRUE(call.sink.Data() == down) << "bytes from the far side changed";
    EXPECT_TRUE(call.modem.Data() == up) << "bytes to the far side changed";

    CloseAndTime(call);
    // Exact equality also shows that carrying the data added no text or status between connecting
    // and closing.
    EXPECT_EQ(Events(call.sink), Concat(connected, kClosing));
    Lines commands = call.modem.Commands();
    EXPECT_EQ(Lines(commands.end() - 2, commands.end()), (Lines{"+++", "ATH0"})) << "escaped, then hung up";
    EXPECT_FALSE(call.link->IsConnected());
    EXPECT_EQ(call.link->Write("x", 1), -1);
    EXPECT_TRUE(call.sink.AllLevelsThree());
  }
}

TEST(ModemLink, BytesThatFollowConnectInTheSameReadAreNotLost) {
  // The reply is one "line" with a CR LF inside, so the result and the peer's first bytes leave
  // the modem together and the link has to split them.
  ModemCall call(Answering({"CONNECT 9600\r\nSSH-2.0-peer"}));
  ASSERT_TRUE(call.Open("5551234"));
  // 12 bytes of "SSH-2.0-peer" and the 2 of the CR LF after it.
  ASSERT_TRUE(call.sink.WaitForData(14)) << call.sink.Dump();
  // The result's own CR LF is not data; the CR LF the modem frames every
  // result line with is, since the "line" here is data.
  EXPECT_EQ(call.sink.Data(), "SSH-2.0-peer\r\n");
}

TEST(ModemLink, BusyLineIsRedialledUpToTheTenthCall) {
  struct Case {
    int busyCalls;
    bool connects;
  } cases[] = {{2, true}, {10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busyCalls);
    // Shared, because the responder may be copied into its std::function and all copies must
    // advance the same count.
    auto dialled = std::make_shared<int>(0);
    ModemCall call([dialled, busy = c.busyCalls](const std::string& command) -> Lines {
      if (command.rfind("ATD", 0) != 0) return ScriptedModem::DefaultReply(command);
      return ++*dialled <= busy ? Lines{"BUSY"} : Lines{"CONNECT 14400"};
    });
    ASSERT_TRUE(call.Open("5551234"));
    Lines expected = {call.modem.path() + " initialized.", "Dialing 5551234..."};
    // The busy reply to the tenth call is followed by the closing events and not by another redial
    // text, hence one less.
    int redials = c.connects ? c.busyCalls : c.busyCalls - 1;
    for (int i = 0; i < redials; ++i) {
      expected.push_back("Line is busy! Redialing...");
      expected.push_back("Dialing 5551234...");
    }
    if (c.connects) {
      ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
      expected = Concat(expected, {"Connected to 5551234.", "Connection speed is 14400bps...", "<150,11,0>",
                                   "<100,10,0>"});
      EXPECT_EQ(Events(call.sink), expected);
    } else {
      ASSERT_TRUE(call.sink.WaitForClosed(30000)) << call.sink.Dump();
      EXPECT_EQ(Events(call.sink), Concat(expected, kClosing));
      // Checks only that the link is not both running and connected; the session thread may still
      // be finishing just after its last status.
      EXPECT_FALSE(call.link->IsRunning() && call.link->IsConnected());
    }
    EXPECT_EQ(call.modem.CountCommands("ATDT"), c.connects ? c.busyCalls + 1 : 10);
  }
}

// While dialling, "NO CARRIER" is reported as no answer, the same as "NO ANSWER", and both
// spellings of the dial tone result share one text. A plain "ERROR" names no reason, so the text
// carries an error number instead.
TEST(ModemLink, CallsThatFailEndTheSessionWithTheirReason) {
  struct Case {
    Lines dialReply;
    const char* text;
  } cases[] = {
      {{"NO ANSWER"}, "Disconnected: No answer."},
      {{"NO CARRIER"}, "Disconnected: No answer."},
      {{"NO DIALTONE"}, "Disconnected: No dial tone."},
      {{"NO DIAL TONE"}, "Disconnected: No dial tone."},
      {{"BLACKLISTED"}, "Disconnected: Line unavailable."},
      {{"ERROR"}, "Dialing failed (0x80000048)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModemCall call(Answering(c.dialReply));
    ASSERT_TRUE(call.Open("5551234"));
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    EXPECT_EQ(Events(call.sink),
              Concat({call.modem.path() + " initialized.", "Dialing 5551234...", c.text}, kClosing));
    EXPECT_EQ(call.modem.CountCommands("ATH"), 0) << "the modem is on hook after a failed call";
  }
}

TEST(ModemLink, SessionsThatCannotStartSayWhy) {
  // Answers exactly one command with "ERROR" and the others as usual, so the session gets as far
  // as that step and fails there.
  auto refuse = [](const std::string& refused) {
    return [refused](const std::string& command) {
      return command == refused ? Lines{"ERROR"} : ScriptedModem::DefaultReply(command);
    };
  };
  // The same for a modem that never replies to one command. In answering mode silence ends in
  // 0x80000049 where a refusal gives 0x80000048; during initialisation both end in the same text.
  auto silentTo = [](const std::string& silent) {
    return [silent](const std::string& command) {
      return command == silent ? Lines{} : ScriptedModem::DefaultReply(command);
    };
  };
  struct Case {
    ScriptedModem::Responder responder;
    std::string number;
    Lines afterInitialized;  // texts after "<name> initialized.", or all when it never comes
    bool initialized;
    const char* mustNotSee;  // a command the modem must not get
  } cases[] = {
      {refuse("ATZ"), "5551234", {"Initializing TAPI service failed! Please try again later."}, false, "ATD"},
      {silentTo("ATE0V1"), "5551234", {"Initializing TAPI service failed! Please try again later."}, false, "ATD"},
      {refuse("ATS0=0"), "", {"Starting modem answering mode failed (0x80000048)."}, true, "ATA"},
      {silentTo("ATS0=0"), "", {"Starting modem answering mode failed (0x80000049)."}, true, "ATA"},
      // A line end in the number would end the dial command and start another.
      {nullptr, "555\rAT&F&W", {"Dialing failed (0x80000007)."}, true, "ATD"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.afterInitialized.front());
    ModemCall call(c.responder);
    ASSERT_TRUE(call.Open(c.number));
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    // When a setup command fails, the "initialized." text never comes and the failure text is the
    // first event.
    Lines expected = c.initialized ? Concat({call.modem.path() + " initialized."}, c.afterInitialized)
                                   : c.afterInitialized;
    EXPECT_EQ(Events(call.sink), Concat(expected, kClosing));
    // The failed step must stop the sequence: no dial or answer command may follow it. For the
    // number with a line end, not even the part before the CR is sent.
    EXPECT_EQ(call.modem.CountCommands(c.mustNotSee), 0);
    EXPECT_EQ(call.modem.CountCommands("AT&F"), 0);
  }
}

TEST(ModemLink, AnswersIncomingCallsAndReportsTheCaller) {
  struct Case {
    // Sent as raw text with its own CR LF framing, because caller id and rings arrive unasked and
    // not as replies to a command.
    std::string offer;  // what the modem says when the call comes
    Lines callerBeforeConnect;
    Lines callerOnConnect;
  } cases[] = {
      // Caller id between the rings: name and number, reported as they come.
      {"\r\nRING\r\n\r\nDATE = 0321\r\nTIME = 1405\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n",
       {"Caller Info: JOHN DOE (5551234)"},
       {}},
      // Only the number, before the ring: reported once the call connects.
      {"\r\nNMBR = 5551234\r\n\r\nRING\r\n", {}, {"Caller Info: 5551234"}},
      {"\r\nRING\r\n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offer);
    ModemCall call;
    ASSERT_TRUE(call.Open(""));
    ASSERT_TRUE(call.sink.WaitForText("Waiting for incoming call...")) << call.sink.Dump();
    ASSERT_TRUE(call.modem.Send(c.offer));
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    // Caller info has two possible places: right after the answering text when name and number are
    // both known, or just before "Connection established." when only the number came. Without
    // caller id it appears in neither.
    Lines connected = Concat(Concat({call.modem.path() + " initialized.", "Waiting for incoming call...",
                                     "<stamp> Answering incoming call..."},
                                    c.callerBeforeConnect),
                             Concat(c.callerOnConnect, {"Connection established.", "Connection speed is 9600bps...",
                                                        "<150,11,0>", "<100,10,0>"}));
    EXPECT_EQ(Events(call.sink), connected);
    // S0=0 turns off the modem's own answering, so that the link decides when to send ATA, and
    // VCID=1 asks for caller id. Both must be sent before the first ring.
    EXPECT_EQ(call.modem.Commands(), (Lines{"AT", "ATZ", "ATE0V1", "ATS0=0", "AT+VCID=1", "ATA"}));

    // The caller hangs up: in answer mode the time stamp comes first.
    ASSERT_TRUE(call.modem.Send("more data\r\nNO CARRIER\r\n"));
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    EXPECT_EQ(Events(call.sink),
              Concat(connected, Concat({"<stamp> Disconnected: Disconnected by remote party."}, kClosing)));
    EXPECT_EQ(call.modem.CountCommands("+++"), 0) << "the modem is on hook after NO CARRIER";
  }
}

// An answered call has its own wording: "NO CARRIER" after ATA is an unknown reason with a time
// stamp, where a dialled call would say there was no answer. "ERROR" gives the error number
// without a stamp.
TEST(ModemLink, AnsweredCallsThatFailSayWhy) {
  struct Case {
    Lines answerReply;
    const char* text;
  } cases[] = {
      {{"NO CARRIER"}, "<stamp> Disconnected: Unknown reason."},
      {{"ERROR"}, "Connection failed. (0x80000048)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModemCall call(Answering({}, c.answerReply));
    ASSERT_TRUE(call.Open(""));
    ASSERT_TRUE(call.sink.WaitForText("Waiting for incoming call...")) << call.sink.Dump();
    ASSERT_TRUE(call.modem.SendLine("RING"));
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    EXPECT_EQ(Events(call.sink), Concat({call.modem.path() + " initialized.", "Waiting for incoming call...",
                                         "<stamp> Answering incoming call...", c.text},
                                        kClosing));
  }
}

TEST(ModemLink, ConnectedCallEndsByRemoteHangUpOrTheDeviceGoing) {
  enum class End { kRemoteHangUp, kDeviceGone };
  struct Case {
    End end;
    const char* text;
  } cases[] = {
      {End::kRemoteHangUp, "Disconnected: Disconnected by remote party."},
      {End::kDeviceGone, "Modem reset detected! Disconnecting..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModemCall call;
    ASSERT_TRUE(call.Open("5551234"));
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    ASSERT_TRUE(call.modem.Send("last words"));
    // "last words" is 10 bytes. Waiting for them first makes sure the call ends after its data was
    // delivered, so the ending is all that is tested below.
    ASSERT_TRUE(call.sink.WaitForData(10));
    if (c.end == End::kRemoteHangUp) {
      ASSERT_TRUE(call.modem.SendLine("NO CARRIER"));
    } else {
      call.modem.Vanish();
    }
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    Lines events = Events(call.sink);
    // Fatal, because the iterator arithmetic below would leave the list if there were fewer than
    // five events.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(Lines(events.end() - 5, events.end()), Concat({c.text}, kClosing));
    // There is no call left to escape from: the modem has either hung up by itself or gone.
    EXPECT_EQ(call.modem.CountCommands("+++"), 0);
    EXPECT_EQ(call.link->Write("x", 1), -1);
  }
}

TEST(ModemLink, DeviceGoingWhileWaitingIsAModemReset) {
  ModemCall call;
  ASSERT_TRUE(call.Open(""));
  ASSERT_TRUE(call.sink.WaitForText("Waiting for incoming call...")) << call.sink.Dump();
  call.modem.Vanish();
  ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
  EXPECT_EQ(Events(call.sink), Concat({call.modem.path() + " initialized.", "Waiting for incoming call...",
                                       "Modem reset detected! Disconnecting..."},
                                      kClosing));
}

TEST(ModemLink, StopEndsEveryStateWithinABound) {
  // Matches by prefix, so silent({"AT"}) mutes every command and holds the link at its first
  // question, while silent({"ATA"}) mutes only answering.
  auto silent = [](std::vector<std::string> commands) {
    return [commands](const std::string& command) {
      for (const std::string& c : commands) {
        if (command.rfind(c, 0) == 0) return Lines{};
      }
      return ScriptedModem::DefaultReply(command);
    };
  };
  struct Case {
    const char* state;
    ScriptedModem::Responder responder;
    std::string number;
    // Returns once the link is in the state to be interrupted, or false if it never gets there.
    std::function<bool(ModemCall&)> reached;
    // Shows how much hanging up each state needs: nothing before a call is started, an abort and
    // ATH0 while one is being set up, and the "+++" escape before ATH0 once connected.
    Lines hangUp;  // the modem's last commands
  } cases[] = {
      {"asking the line", silent({"AT"}), "5551234",
       [](ModemCall& c) { return c.modem.WaitForCommand("AT"); }, {"AT"}},
      {"initialising", silent({"ATZ"}), "5551234",
       [](ModemCall& c) { return c.modem.WaitForCommand("ATZ"); }, {"ATZ"}},
      {"waiting for a call", nullptr, "",
       [](ModemCall& c) { return c.sink.WaitForText("Waiting for incoming call..."); }, {"AT+VCID=1"}},
      {"dialling", silent({"ATD"}), "5551234",
       [](ModemCall& c) { return c.modem.WaitForCommand("ATDT"); }, {"ATDT5551234", "<abort>", "ATH0"}},
      {"answering", silent({"ATA"}), "",
       [](ModemCall& c) {
         // The order matters: the ring is sent only when the link is waiting for it, and ATA must
         // have arrived before the close can count as interrupting an answer.
         return c.sink.WaitForText("Waiting for incoming call...") && c.modem.SendLine("RING") &&
                c.modem.WaitForCommand("ATA");
       },
       {"ATA", "<abort>", "ATH0"}},
      {"connected", nullptr, "5551234",
       [](ModemCall& c) { return c.sink.WaitForStatus({100, 10, 0}); }, {"ATDT5551234", "+++", "ATH0"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.state);
    ModemCall call(c.responder);
    ASSERT_TRUE(call.Open(c.number));
    ASSERT_TRUE(c.reached(call)) << call.sink.Dump();
    std::this_thread::sleep_for(50ms);  // let the link settle into its wait
    std::chrono::milliseconds took = CloseAndTime(call);
    EXPECT_LT(took, 8000ms);
    Lines events = Events(call.sink);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(Lines(events.end() - 4, events.end()), kClosing);
    Lines commands = call.modem.Commands();
    ASSERT_GE(commands.size(), c.hangUp.size());
    EXPECT_EQ(Lines(commands.end() - long(c.hangUp.size()), commands.end()), c.hangUp);
    EXPECT_FALSE(call.link->IsRunning());
  }
}

TEST(ModemLink, QuietCloseSecondCloseAndDestroyingARunningLink) {
  {
    ModemCall call;
    ASSERT_TRUE(call.Open("5551234"));
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    // Connecting reports nothing after the status just waited for, so any event beyond this count
    // would come from the quiet close.
    size_t before = call.sink.Events().size();
    EXPECT_LT(CloseAndTime(call, true), 8000ms);
    EXPECT_FALSE(call.link->IsRunning());
    EXPECT_EQ(call.sink.Events().size(), before) << "a quiet close reports nothing: " << call.sink.Dump();
    EXPECT_EQ(call.modem.CountCommands("ATH0"), 1);
  }
  {
    ModemCall call;
    ASSERT_TRUE(call.Open("5551234"));
    call.link->SetNoClosingText(true);
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    call.link->Close(false);
    // Closing again while the first close is under way is allowed and brings the "in progress"
    // text; a single close, as in the first test, gives no such text.
    call.link->Close(false);
    ASSERT_TRUE(call.sink.WaitForClosed()) << call.sink.Dump();
    EXPECT_TRUE(call.sink.WaitForText("Closing modem line in progress, please wait..."));
    Lines events = Events(call.sink);
    // In a normal close the blank text and "Session closed." stand between these two statuses, so
    // finding them side by side proves both were left out.
    EXPECT_EQ(Lines(events.end() - 2, events.end()), (Lines{"<100,11,0>", "<100,12,1>"}))
        << "statuses without the closing text";
  }
  {
    ModemCall call;
    ASSERT_TRUE(call.Open("5551234"));
    ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
    auto start = Clock::now();
    // Destroying a connected link must end its session within the same bound and still hang up, or
    // the line would stay off hook. Sink and modem are still alive here.
    call.link.reset();
    EXPECT_LT(Clock::now() - start, 8000ms);
    EXPECT_TRUE(call.modem.WaitForCommand("ATH0"));
  }
}

TEST(ModemLink, SecondOpenerOfALineIsRefused) {
  ModemCall first;
  ASSERT_TRUE(first.Open(""));
  ASSERT_TRUE(first.sink.WaitForText("Waiting for incoming call...")) << first.sink.Dump();
  int commandsBefore = int(first.modem.Commands().size());

  // Both ways of choosing must report the line as in use. With no name given, the only candidate
  // is held, and that must not be reported as having no usable modem.
  for (const std::string& device : {std::string(), first.modem.path()}) {
    SCOPED_TRACE(device.empty() ? "first usable line" : "named line");
    LinkRecorder sink;
    IKwLink_TAPI second({first.modem.path()});
    second.SetSink(&sink);
    ASSERT_TRUE(second.Open(ModemOptions("5551234", device)));
    ASSERT_TRUE(sink.WaitForClosed()) << sink.Dump();
    EXPECT_EQ(Events(sink), Concat({"Phone line is already in use..."}, kClosing));
  }
  EXPECT_EQ(int(first.modem.Commands().size()), commandsBefore) << "a line in use is not asked";
  EXPECT_TRUE(first.link->IsRunning());
  // The refused attempts must not have disturbed the holder, so a ring now still has to lead to a
  // connected call.
  ASSERT_TRUE(first.modem.SendLine("RING"));
  EXPECT_TRUE(first.sink.WaitForStatus({100, 10, 0})) << "the first opener's call goes on";
}

TEST(ModemLink, ChoosesTheLineByNameOrTakesTheFirstUsable) {
  TempDir dir;
  ScriptedModem mute([](const std::string&) { return Lines{}; });  // a serial line, but no modem
  ScriptedModem lower, upper;
  std::string notTty = dir.write("file", "x");
  std::string lowerLink = dir.file("modem"), upperLink = dir.file("MODEM");
  // Pseudo-terminal paths cannot be chosen, so links supply two names that differ only in case.
  // This needs a file system that tells case apart.
  std::filesystem::create_symlink(lower.path(), lowerLink);
  std::filesystem::create_symlink(upper.path(), upperLink);
  // The order carries the test: two unusable entries come first, so an empty name has to skip
  // them, and the upper-case link precedes the lower-case one, so taking the first match without
  // regard to case would fail the exact-name case.
  std::vector<std::string> candidates = {notTty, mute.path(), upperLink, lowerLink};

  struct Case {
    std::string configured;
    std::string chosen;  // empty: none
    const ScriptedModem* used;
  } cases[] = {
      {"", upperLink, &upper},                  // the first that answers
      {lowerLink, lowerLink, &lower},           // the exact name wins over a case match
      {upperLink, upperLink, &upper},
      {dir.file("Modem"), upperLink, &upper},   // no exact name: case is ignored, first match
      {dir.file("other"), "", nullptr},         // matches no line: no dialling anywhere
      {mute.path(), "", nullptr},               // a line that does not answer is no modem
      {notTty, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    // The modems serve all the cases, so each case counts only the dials it added.
    int lowerDials = lower.CountCommands("ATD"), upperDials = upper.CountCommands("ATD");
    LinkRecorder sink;
    {
      // The block ends the link before the dials are counted and before the next case needs the
      // same line.
      IKwLink_TAPI link(candidates);
      link.SetSink(&sink);
      ASSERT_TRUE(link.Open(ModemOptions("5551234", c.configured)));
      if (c.used) {
        ASSERT_TRUE(sink.WaitForStatus({100, 10, 0})) << sink.Dump();
        EXPECT_EQ(sink.Texts().front(), c.chosen + " initialized.");
        // For example, "Modem" opens the line listed as "MODEM", yet the options keep "Modem".
        EXPECT_EQ(std::u16string(link.DeviceName().GetString()), Wide(c.configured.empty() ? c.chosen : c.configured))
            << "an empty device name becomes the line chosen; a given one stays";
        auto* options = dynamic_cast<IKwLinkOptions_TAPI*>(link.GetOptions());
        ASSERT_NE(options, nullptr);
        IKwWideString description;
        link.GetDescription(description);
        EXPECT_EQ(std::u16string(description.GetString()), u"5551234");
      } else {
        ASSERT_TRUE(sink.WaitForClosed()) << sink.Dump();
        EXPECT_EQ(Events(sink), Concat({"Cannot detect any usable modem or TAPI device."}, kClosing));
      }
    }
    EXPECT_EQ(lower.CountCommands("ATD") - lowerDials, c.used == &lower ? 1 : 0);
    EXPECT_EQ(upper.CountCommands("ATD") - upperDials, c.used == &upper ? 1 : 0);
  }
  EXPECT_EQ(mute.CountCommands("ATD"), 0);
}

TEST(ModemLink, ListsTheUsableLines) {
  TempDir dir;
  ScriptedModem mute([](const std::string&) { return Lines{}; });
  // The held line is listed as well: being in use does not make a line unusable.
  ScriptedModem free, held;
  LinkRecorder holderSink;
  IKwLink_TAPI holder({held.path()});
  holder.SetSink(&holderSink);
  ASSERT_TRUE(holder.Open(ModemOptions("")));
  ASSERT_TRUE(holderSink.WaitForText("Waiting for incoming call...")) << holderSink.Dump();

  // The plain file, the silent line and the missing path must drop out, and the two that remain
  // keep the order of this list.
  std::vector<std::string> candidates = {dir.write("file", "x"), mute.path(), free.path(), held.path(),
                                         dir.file("missing")};
  std::vector<std::string> names;
  int32_t count = ListModemDevices([&](const std::string& name) { names.push_back(name); }, &candidates);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, (std::vector<std::string>{free.path(), held.path()}));
}

TEST(ModemLink, WriteAndBreakNeedAConnectedCall) {
  // No reply to the dial command, so the link stays in the dialling state until the test sends
  // CONNECT itself further down.
  ModemCall call(Answering({}));
  ASSERT_TRUE(call.Open("5551234", {}, "", 20));
  call.link->AttachActivityCounters(std::make_unique<IKwLinkActivityCounters>());
  ASSERT_TRUE(call.modem.WaitForCommand("ATDT")) << call.sink.Dump();
  EXPECT_FALSE(call.link->IsConnected());
  EXPECT_EQ(call.link->Write("ATZ\r", 4), -1) << "no byte may reach the modem outside a call";
  // A BREAK is refused before the call connects, just like a write, and accepted right after it.
  EXPECT_FALSE(call.link->SendBreak());
  ASSERT_TRUE(call.modem.SendConnect("CONNECT 2400"));
  ASSERT_TRUE(call.sink.WaitForStatus({100, 10, 0})) << call.sink.Dump();
  EXPECT_TRUE(call.link->SendBreak());
  // An empty write succeeds with 0 bytes, while a null pointer with a length is refused even
  // though the call is connected.
  EXPECT_EQ(call.link->Write("", 0), 0);
  EXPECT_EQ(call.link->Write(nullptr, 3), -1);
  EXPECT_EQ(call.link->Write("abc", 3), 3);
  EXPECT_TRUE(call.modem.WaitForData(3));
  // The one ATZ is the link's own initialisation; a second would mean the early Write had reached
  // the modem as a command.
  EXPECT_EQ(call.modem.CountCommands("ATZ"), 1) << "the bytes before the call went nowhere";
  ASSERT_TRUE(call.modem.Send("xyz"));
  ASSERT_TRUE(call.sink.WaitForData(3));
  IKwLinkActivityCounters* counts = call.link->ActivityCounters();
  EXPECT_GE(counts->outgoing.load(), 3u) << "two writes and a BREAK on the call";
  // Only a lower bound, since the three bytes may arrive in a single read.
  EXPECT_GE(counts->incoming.load(), 1u);
}

TEST(ModemLink, OpenTakesModemOptionsOnce) {
  // A valid options object of the wrong kind, which Open must refuse just as it refuses null.
  struct OtherOptions : IKwLinkOptions {};
  IKwLink_TAPI link({"/nonexistent"});
  EXPECT_FALSE(link.Open(nullptr));
  EXPECT_FALSE(link.Open(std::make_unique<OtherOptions>()));
  // A refused Open starts nothing and does not use up the link: the first valid options below are
  // still accepted.
  EXPECT_FALSE(link.IsRunning());
  // Filled beforehand so that a GetDescription that writes nothing can be told from one that
  // writes an empty text.
  IKwWideString description(u"unchanged");
  link.GetDescription(description);
  EXPECT_EQ(std::u16string(description.GetString()), u"unchanged") << "no options, no description";
  LinkRecorder sink;
  link.SetSink(&sink);
  // The only candidate does not exist, so this session ends by itself. The second Open must be
  // refused whether or not that has already happened.
  ASSERT_TRUE(link.Open(ModemOptions("")));
  EXPECT_FALSE(link.Open(ModemOptions(""))) << "a second Open";
  link.GetDescription(description);
  // With an empty number the description is this fixed text; with a number it is the number
  // itself.
  EXPECT_EQ(std::u16string(description.GetString()), u"Modem Answering Mode");
  ASSERT_TRUE(sink.WaitForClosed());
  EXPECT_EQ(Events(sink), Concat({"Cannot detect any usable modem or TAPI device."}, kClosing));
}

}  // namespace
