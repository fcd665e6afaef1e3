// The modem's line reader, its result words, the table from results to call
// states, and the texts built from them.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/byte_string.h"
#include "ssh/link/modem_call_state.h"
#include "ssh/link/modem_commands.h"
#include "ssh/link/modem_link_options.h"
#include "ssh/link/modem_result.h"

using namespace qvn;

namespace {

// Follows modem output from raw bytes to call events: the reader cuts bytes into lines,
// ParseModemResult turns a line into a kind, rate and value, and TranslateModemResult joins that
// with the call phase into a LineMessage. LinesOf replays one input in pieces of `chunk` bytes,
// which must not be zero or its loop would not advance. One reader serves the whole call, so a
// line cut between two pieces can still be joined. The later tests cover display texts, dialable
// numbers and the search for a lost carrier within data.
std::vector<std::string> LinesOf(const std::string& bytes, size_t chunk) {
  ModemLineReader reader;
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const char* p = bytes.data() + at;
    size_t n = std::min(chunk, bytes.size() - at);
    // Next moves p and n past the bytes it used, so the inner loop ends when the piece holds no
    // further complete line; an unfinished tail stays in the reader for the next piece.
    std::string line;
    while (reader.Next(p, n, line)) lines.push_back(line);
  }
  return lines;
}

TEST(ModemLineReader, SplitsLinesHoweverTheBytesArrive) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\nOK\r\n", {"OK"}},
      {"ATZ\r\r\nOK\r\n", {"ATZ", "OK"}},                      // echo, then the result
      {"\r\nRING\r\n\r\nNMBR = 555\r\n", {"RING", "NMBR = 555"}},
      {"OK\nERROR\rBUSY\r\n", {"OK", "ERROR", "BUSY"}},        // any of CR, LF ends a line
      {std::string("O\0K\x07\x7f\r\n", 7), {"OK"}},             // line noise dropped
      {"\r\n\r\n\r\n", {}},
      {"NO CARRIER", {}},                                       // not ended yet
  };
  for (const Case& c : cases) {
    // Size 1 puts a boundary between CR and LF, and 1000 hands over each input whole. With size 3,
    // "\r\nOK\r\n" comes as "\r\nO" and "K\r\n", so the reader has to keep the "O".
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(1000)}) {
      EXPECT_EQ(LinesOf(c.bytes, chunk), c.lines) << c.bytes << " in chunks of " << chunk;
    }
  }
}

TEST(ModemLineReader, ThrowsAwayOverlongLinesWholeAndGoesOn) {
  // The limit is inclusive: a line of kModemLineLimit characters comes through intact, while one
  // character more loses the whole line instead of shortening it.
  std::string exact(kModemLineLimit, 'x');
  std::string longer(kModemLineLimit + 1, 'y');
  std::string huge(100000, 'z');
  ModemLineReader reader;
  std::string bytes = exact + "\r\n" + longer + "\r\n" + huge + "\r\nOK\r\n";
  const char* p = bytes.data();
  size_t n = bytes.size();
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(p, n, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{exact, "OK"}));
  // The count is of lines, not bytes: `longer` and `huge` add one each, however far past the limit
  // they run.
  EXPECT_EQ(reader.discarded(), 2u);
}

TEST(ModemInput, DataAfterConnectIsKeptWithoutTheResultsLineFeed) {
  struct Case {
    std::vector<std::string> reads;  // what each read from the line brought
    std::string rest;
    // True when the CONNECT line ended in a CR with nothing behind it. Whoever takes over the data
    // must then drop one LF if it comes next, or it would end up in front of the session's first
    // byte.
    bool owed;
  } cases[] = {
      {{"\r\nCONNECT 33600\r\nSSH-2.0-x"}, "SSH-2.0-x", false},
      {{"\r\nCONNECT 33600\r"}, "", true},       // the LF is still to come
      {{"\r\nCONNECT\n\nabc"}, "\nabc", false},  // LF alone ends the line; the next LF is data
      {{"\r\nCONNECT\r\n"}, "", false},
  };
  for (const Case& c : cases) {
    ModemInput input;
    for (const std::string& r : c.reads) input.Add(r.data(), r.size());
    std::string line;
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(ParseModemResult(line).kind, ModemResultKind::kConnect);
    bool owed = false;
    EXPECT_EQ(input.TakeRest(&owed), c.rest);
    EXPECT_EQ(owed, c.owed);
    EXPECT_FALSE(input.NextLine(line));
  }
}

TEST(ModemResult, ParsesResultWordsRatesAndCallerFields) {
  struct Case {
    const char* line;
    ModemResultKind kind;
    // Zero means that no rate is known. Digits are read up to the first other character, so
    // "115200/V42BIS" gives 115200, and a number too big for 32 bits leaves the kind at kConnect.
    uint32_t rate;
    // Filled for caller name and number only, with the blanks around the text removed; "NMBR = "
    // is still a caller number, with an empty value.
    const char* value;
  } cases[] = {
      {"OK", ModemResultKind::kOk, 0, ""},
      {"  ok ", ModemResultKind::kOk, 0, ""},
      {"ERROR", ModemResultKind::kError, 0, ""},
      {"RING", ModemResultKind::kRing, 0, ""},
      {"RINGING", ModemResultKind::kOther, 0, ""},  // a progress text, not a call
      {"NO CARRIER", ModemResultKind::kNoCarrier, 0, ""},
      {"BUSY", ModemResultKind::kBusy, 0, ""},
      {"NO DIALTONE", ModemResultKind::kNoDialTone, 0, ""},
      {"NO DIAL TONE", ModemResultKind::kNoDialTone, 0, ""},
      {"NO ANSWER", ModemResultKind::kNoAnswer, 0, ""},
      {"DELAYED", ModemResultKind::kLineUnavailable, 0, ""},
      {"BLACKLISTED", ModemResultKind::kLineUnavailable, 0, ""},
      {"CONNECT", ModemResultKind::kConnect, 0, ""},
      {"CONNECT 33600", ModemResultKind::kConnect, 33600, ""},
      {"CONNECT 115200/V42BIS", ModemResultKind::kConnect, 115200, ""},
      {"CONNECT/ARQ", ModemResultKind::kConnect, 0, ""},
      {"CONNECT 4294967295", ModemResultKind::kConnect, 4294967295u, ""},
      {"CONNECT 4294967296", ModemResultKind::kConnect, 0, ""},  // does not fit: no rate
      {"CONNECT 99999999999999999999999", ModemResultKind::kConnect, 0, ""},
      {"CONNECTED", ModemResultKind::kOther, 0, ""},
      {"NAME = JOHN DOE", ModemResultKind::kCallerName, 0, "JOHN DOE"},
      {"NMBR=5551234", ModemResultKind::kCallerNumber, 0, "5551234"},
      {"NMBR = ", ModemResultKind::kCallerNumber, 0, ""},
      {"NAMEX = 1", ModemResultKind::kOther, 0, ""},
      {"DATE = 0321", ModemResultKind::kOther, 0, ""},
      {"ATDT5551234", ModemResultKind::kOther, 0, ""},
      {"", ModemResultKind::kOther, 0, ""},
  };
  for (const Case& c : cases) {
    ModemResult r = ParseModemResult(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.rate, c.rate) << c.line;
    EXPECT_EQ(r.value, c.value) << c.line;
  }
}

// The table between modem results and call states, row by row as it is
// written beside the code.
TEST(ModemCallState, ResultsMapToCallStatesAsDocumented) {
  using K = ModemResultKind;
  using P = CallPhase;
  using E = LineEvent;
  // The phase decides what a result means: kNoCarrier is an unanswered call while dialling, an
  // unknown reason while answering, a normal end once connected, and nothing when idle. `value`
  // holds the disconnect reason or the modem error, depending on the event.
  struct Row {
    K kind;
    P phase;
    E event;
    uint32_t value;
  } rows[] = {
      {K::kConnect, P::kDialling, E::kConnected, 0},
      {K::kConnect, P::kAnswering, E::kConnected, 0},
      {K::kRing, P::kWaitingForCall, E::kOffering, 0},
      {K::kCallerName, P::kWaitingForCall, E::kCallerInfo, 0},
      {K::kCallerNumber, P::kAnswering, E::kCallerInfo, 0},
      {K::kBusy, P::kDialling, E::kBusy, 0},
      {K::kNoCarrier, P::kDialling, E::kDisconnected, kDisconnectNoAnswer},
      {K::kNoAnswer, P::kDialling, E::kDisconnected, kDisconnectNoAnswer},
      {K::kNoDialTone, P::kDialling, E::kDisconnected, kDisconnectNoDialTone},
      {K::kLineUnavailable, P::kDialling, E::kDisconnected, kDisconnectUnavailable},
      {K::kNoCarrier, P::kAnswering, E::kDisconnected, kDisconnectUnknown},
      {K::kNoCarrier, P::kConnected, E::kDisconnected, kDisconnectNormal},
      {K::kError, P::kDialling, E::kDialFailed, kModemErrorRefused},
      {K::kError, P::kAnswering, E::kAnswerFailed, kModemErrorRefused},
      // Results where they mean nothing are ignored.
      {K::kRing, P::kDialling, E::kNone, 0},
      {K::kRing, P::kConnected, E::kNone, 0},
      {K::kConnect, P::kWaitingForCall, E::kNone, 0},
      {K::kConnect, P::kConnected, E::kNone, 0},
      {K::kBusy, P::kWaitingForCall, E::kNone, 0},
      {K::kOk, P::kDialling, E::kNone, 0},
      {K::kCallerName, P::kDialling, E::kNone, 0},
      {K::kNoCarrier, P::kIdle, E::kNone, 0},
      {K::kOther, P::kDialling, E::kNone, 0},
  };
  for (const Row& row : rows) {
    ModemResult r;
    r.kind = row.kind;
    LineMessage m = TranslateModemResult(r, row.phase);
    EXPECT_EQ(m.event, row.event) << int(row.kind) << " in phase " << int(row.phase);
    // For kConnected the message's value is the line rate, which these rows do not set; the parsed
    // "CONNECT 28800" below checks it.
    if (row.event != E::kConnected) {
      EXPECT_EQ(m.value, row.value) << int(row.kind) << " in phase " << int(row.phase);
    }
  }
  ModemResult connect = ParseModemResult("CONNECT 28800");
  EXPECT_EQ(TranslateModemResult(connect, P::kDialling).value, 28800u);
  ModemResult name = ParseModemResult("NAME = JANE");
  LineMessage info = TranslateModemResult(name, P::kWaitingForCall);
  EXPECT_EQ(info.callerField, K::kCallerName);
  EXPECT_EQ(info.text, "JANE");
}

// Each named reason is a single bit, and the lookup wants an exact match. 0x3 is 0x1 and 0x2
// together, yet it is not split into two texts but shown as eight hex digits, as are 0 and the
// unnamed bit 0x80000000.
TEST(ModemCallState, DisconnectReasonTexts) {
  struct Case {
    uint32_t reason;
    const char* text;
  } cases[] = {
      {0x1, "Disconnected by remote party"}, {0x2, "Unknown reason"},  {0x4, "Remote party rejected call"},
      {0x8, "Local phone picked up"},        {0x10, "Call forwarded"}, {0x20, "Line is busy"},
      {0x40, "No answer"},                   {0x80, "Bad phone number"}, {0x100, "Unreachable"},
      {0x200, "Congestion"},                 {0x400, "Incompatible mode"}, {0x800, "Line unavailable"},
      {0x1000, "No dial tone"},              {0x3, "Reason Code 0x00000003"}, {0, "Reason Code 0x00000000"},
      {0x80000000, "Reason Code 0x80000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisconnectReasonText(c.reason), c.text) << c.reason;
}

TEST(ModemCallState, CallerInfoNeedsBothBeforeTheAnswerAndEitherOnConnect) {
  struct Case {
    const char* name;
    const char* number;
    // Name and number come as separate results, so before the answer half a pair gives an empty
    // line. Once connected, whatever is there is shown, and a number without a name loses its
    // parentheses.
    bool connected;
    const char* line;
  } cases[] = {
      {"JOHN DOE", "5551234", false, "Caller Info: JOHN DOE (5551234)"},
      {"JOHN DOE", "", false, ""},
      {"", "5551234", false, ""},
      {"JOHN DOE", "5551234", true, "Caller Info: JOHN DOE (5551234)"},
      {"JOHN DOE", "", true, "Caller Info: JOHN DOE"},
      {"", "5551234", true, "Caller Info: 5551234"},
      {"", "", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCallerInfo(c.name, c.number, c.connected), c.line);
}

TEST(ModemCallState, OnlyPrintableNumbersCanBeDialled) {
  for (const char* ok : {"5551234", "9,5551234", "*70 555-1234", "P555W1234;", "+49 (30) 12345"}) {
    EXPECT_TRUE(IsDialableNumber(ok)) << ok;
  }
  // A CR would end the dial command early and let the modem take "ATZ" as a command of its own.
  // The last entry needs the explicit length 2: built from a plain literal, the string would stop
  // at the zero byte and test just "5".
  for (std::string bad : {std::string("555\rATZ"), std::string("555\n"), std::string("55\x1b"),
                          std::string("5\x7f"), std::string("55\xc3\xa9"), std::string("5\0", 2)}) {
    EXPECT_FALSE(IsDialableNumber(bad)) << bad;
  }
}

TEST(CarrierLossScanner, FindsTheStandaloneLineAcrossEverySplit) {
  struct Case {
    std::string bytes;
    bool lost;
  } cases[] = {
      {"data\r\nNO CARRIER\r\n", true},
      {"\nNO CARRIER\n", true},
      {"xNO CARRIER\r\n", false},      // inside a line of data
      {"\r\nNO CARRIERS\r\n", false},
      {"\r\nNO CARRIER", false},        // not ended yet
      {"\r\nno carrier\r\n", false},
  };
  for (const Case& c : cases) {
    // Both ends are included, so either half may be empty and Feed has to cope with a length of
    // zero. The scanner is made anew for each split because it carries a partial match from one
    // call to the next.
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
      CarrierLossScanner scanner;
      bool lost = scanner.Feed(c.bytes.data(), split);
      // Feed stands left of || so that the second half is scanned even when the first already
      // reported the loss; the other way round, the call would be skipped.
      lost = scanner.Feed(c.bytes.data() + split, c.bytes.size() - split) || lost;
      EXPECT_EQ(lost, c.lost) << c.bytes << " split at " << split;
    }
  }
  CarrierLossScanner byteWise;
  bool lost = false;
  // Each call overwrites `lost`, so only the answer for the last byte counts: the scanner must
  // return true at the closing LF.
  for (char c : std::string("abc\r\nNO CARRIER\r\n")) lost = byteWise.Feed(&c, 1);
  EXPECT_TRUE(lost);
}

TEST(ModemTexts, TimeStampAndDescription) {
  IKwByteString stamp("old text");
  stamp.SetLocalTimeStamp();
  // regex_match has to cover the whole string, so any remainder of "old text" before or after the
  // stamp would fail.
  EXPECT_TRUE(std::regex_match(stamp.GetString(), std::regex(R"(\(\d{4}/\d{2}/\d{2}, \d{2}:\d{2}:\d{2}\))")))
      << stamp.GetString();

  struct Case {
    const char16_t* number;
    const char16_t* description;
  } cases[] = {{u"", u"Modem Answering Mode"}, {u"5551234", u"5551234"}, {u"9,555 1234", u"9,555 1234"}};
  for (const Case& c : cases) {
    IKwLinkOptions_TAPI options;
    options.number.Reassign(c.number);
    // The old content shows that the description replaces the text instead of being appended to
    // it. An empty number stands for waiting for calls and gets a fixed text; other numbers are
    // shown unchanged.
    IKwWideString out(u"previous");
    DescribeLinkOptions(options, out);
    EXPECT_EQ(std::u16string(out.GetString()), c.description);
  }
}

}  // namespace
