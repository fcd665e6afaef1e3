#include <gtest/gtest.h>

#include <string>

#include "ssh/session/port_mapping.h"
#include "ssh/session/proxy_settings.h"
#include "ssh/session/session_event_text.h"

using namespace qvn;

namespace {

// The meaning of data depends on the code: a small number for some events, a pointer to a C string
// for 550, 552 and 553. The optional has receives whether the pair has a line at all.
std::string Line(intptr_t data, int32_t code, bool* has = nullptr) {
  IKwByteString out;
  bool ok = FormatSessionEventText(data, code, "gw.example", "10.0.0.5", 2222, out);
  if (has) *has = ok;
  return out.GetString();
}

}  // namespace

TEST(SessionEventText, EveryEventWithALineAndNoneForTheRest) {
  const char* longText = "a line that is long enough to need no special care at all";
  struct Case {
    int32_t code;
    intptr_t data;
    const char* line;  // nullptr: no line
  } cases[] = {
      {100, 12, "Session closed."},
      {100, 11, nullptr},
      {150, 10, "Trying 10.0.0.5 (PORT: 2222)..."},
      {150, 11, "Connected to 10.0.0.5."},
      {150, 12, "Connection failed!"},
      {150, 13, nullptr},
      {200, 20, "Resolving gw.example..."},
      {200, 21, "Found IP address for gw.example."},
      {200, 22, "Cannot find IP address for gw.example."},
      {200, 23, "Cannot find IP address for gw.example."},
      {200, 24, nullptr},
      {251, 2, "Requesting SSH2 session..."},
      {251, 1, "Requesting SSH1 session..."},
      {252, 2, "SSH2 session started."},
      {253, 2, "SSH2 session denied."},
      {290, 0, nullptr},
      {300, 11, nullptr},
      {500, 0, nullptr},
      {530, 0, nullptr},
      {550, reinterpret_cast<intptr_t>(longText), longText},
      {551, 0, nullptr},
      {552, reinterpret_cast<intptr_t>("bad thing"), "[ ERROR   ] bad thing"},
      {553, reinterpret_cast<intptr_t>("odd thing"), "[ WARNING ] odd thing"},
      {700, 0, nullptr},
      {701, 0, nullptr},
      {702, 0, nullptr},
  };
  for (const auto& c : cases) {
    bool has = false;
    std::string line = Line(c.data, c.code, &has);
    EXPECT_EQ(has, c.line != nullptr) << c.code << "/" << c.data;
    EXPECT_EQ(line, c.line ? c.line : "") << c.code << "/" << c.data;
  }
  // Equal widths put error and warning texts in the same column: ERROR is padded with three
  // spaces, WARNING with one.
  EXPECT_EQ(std::string(kErrorLinePrefix).size(), 12u);
  EXPECT_EQ(std::string(kWarningLinePrefix).size(), 12u);

  // The whole text, however long, and texts with format characters stay as
  // they are.
  std::string huge(100000, 'x');
  // Used as a format string, %s and %n would read and write through arguments that were never
  // passed.
  huge += "%s%n";
  EXPECT_EQ(Line(reinterpret_cast<intptr_t>(huge.c_str()), 552), "[ ERROR   ] " + huge);
  IKwByteString out;
  FormatSessionEventText(10, 150, "h", "%s%s%n", 22, out);
  EXPECT_STREQ(out.GetString(), "Trying %s%s%n (PORT: 22)...");
}

TEST(SessionEventText, PostedEventsAreTheThreadEndAndTheCounters) {
  for (int32_t code : {100, 300}) EXPECT_TRUE(IsPostedSessionEvent(code)) << code;
  for (int32_t code : {150, 200, 251, 252, 253, 290, 500, 530, 550, 551, 552, 553, 700, 701, 702}) {
    EXPECT_FALSE(IsPostedSessionEvent(code)) << code;
  }
}

TEST(SessionEventText, GatewayDisplayNameAddsADifferentAddress) {
  struct Case {
    const char* host;
    const char* ip;
    const char* shown;
  } cases[] = {
      {"gw.example", "10.0.0.5", "gw.example(10.0.0.5)"},
      {"10.0.0.5", "10.0.0.5", "10.0.0.5"},
      {"gw.example", "", "gw.example"},
      {"GW.example", "gw.example", "GW.example(gw.example)"},  // exact comparison
  };
  for (const auto& c : cases) {
    IKwConnectionParams p;
    p.host.AssignCString(c.host);
    p.ipText.AssignCString(c.ip);
    IKwByteString out("> ");
    AppendGatewayDisplayName(p, out);
    EXPECT_EQ(std::string(out.GetString()), std::string("> ") + c.shown);
  }
}

TEST(PortMappingList, AddFindReverseAndFree) {
  IKwPortMappingList list;
  IKwPortMapping* a = list.AddMapping("db.internal", 5432, 5432, false);
  IKwPortMapping* b = list.AddMapping("", 1080, 0, false);  // dynamic
  IKwPortMapping* c = list.AddMapping(nullptr, 8080, 0, true);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(list.first, c);  // pushed at the head
  EXPECT_STREQ(a->destinationHost, "db.internal");
  EXPECT_EQ(b->destinationHost, nullptr);
  EXPECT_EQ(c->preset, 1);
  EXPECT_EQ(a->lastError, 0);

  // Two nodes on one port: a failed one is passed over; the bind text must
  // match exactly unless either side has none.
  IKwPortMapping* failed = list.AddMapping("x", 1080, 0, false);
  // This node was added after b and so lies nearer the head: without the lastError check it would
  // be found first.
  failed->lastError = 10048;
  EXPECT_EQ(list.FindMapping(nullptr, 1080), b);
  b->bindAddress = new char[10];
  std::snprintf(b->bindAddress, 10, "127.0.0.2");
  EXPECT_EQ(list.FindMapping("127.0.0.2", 1080), b);
  EXPECT_EQ(list.FindMapping("127.0.0.1", 1080), nullptr);
  EXPECT_EQ(list.FindMapping("127.0.0.1", 5432), a);
  EXPECT_EQ(list.FindMapping(nullptr, 9999), nullptr);

  // From the head the order is failed, c, b, a; reversing the links gives the order of adding and
  // keeps the node pointers valid.
  list.Reverse();
  EXPECT_EQ(list.first, a);
  EXPECT_EQ(list.first->next, b);
  list.FreeNodes();
  EXPECT_EQ(list.first, nullptr);
}

// Addresses are numbers with the first octet highest: 0x7F000001 is 127.0.0.1. Zero stands for any
// address. The kUseServerPresetPorts row shows that a non-zero flags value alone does not open the
// port to other hosts.
TEST(PortMappingList, AnyAddressListensOnLoopbackUnlessOtherHostsAreAllowed) {
  struct Case {
    uint32_t address;
    uint8_t flags;
    uint32_t bound;
  } cases[] = {
      {0, 0, 0x7F000001},
      {0, IKwPortMappingList::kUseServerPresetPorts, 0x7F000001},
      {0, IKwPortMappingList::kAllowOtherHosts, 0},
      {0x0A000001, 0, 0x0A000001},
      {0x7F000001, 0, 0x7F000001},
  };
  for (const Case& c : cases) {
    IKwPortMappingList list;
    list.defaultBindAddress = c.address;
    list.flags = c.flags;
    EXPECT_EQ(list.EffectiveBindAddress(), c.bound) << c.address << " " << int(c.flags);
  }
}

TEST(ProxySettings, SetKeepsOnlyNonEmptyTextsAndNamesTheProxy) {
  IKwProxySettings p;
  p.Set("proxy.example", kProxySocks5UserPassword, 1080, "", "alice", "");
  EXPECT_STREQ(p.host, "proxy.example");
  EXPECT_EQ(p.directList, nullptr);
  EXPECT_STREQ(p.userName, "alice");
  EXPECT_EQ(p.password, nullptr);
  struct Case {
    int32_t type;
    const char* line;
  } cases[] = {
      {kProxyHttp, "Using HTTP proxy server at proxy.example (PORT: 1080)."},
      {kProxySocks4, "Using SOCKS/4 proxy server at proxy.example (PORT: 1080)."},
      {kProxySocks4a, "Using SOCKS/4a proxy server at proxy.example (PORT: 1080)."},
      {kProxySocks5, "Using SOCKS/5 proxy server at proxy.example (PORT: 1080)."},
      {kProxySocks5UserPassword, "Using SOCKS/5 proxy server at proxy.example (PORT: 1080)."},
  };
  for (const auto& c : cases) {
    // The two SOCKS/5 types give one text, so the line does not tell whether a login is used.
    p.type = c.type;
    // Old text must go: unlike the display name, which is appended, this line replaces the buffer.
    IKwByteString out("old");
    FormatProxyUsageText(p, out);
    EXPECT_STREQ(out.GetString(), c.line);
  }
}

// A star may cover several labels, as *.b.c does with a.x.b.c, but the dot after it must be there
// too, so b.c alone fails.
TEST(ProxyBypass, DirectConnectionListMatchesFromTheRight) {
  struct Case {
    // Commas, spaces, tabs and the two bytes outside ASCII part the entries. The literal is split
    // before five because f is a hex digit and would join the \xa9 escape.
    const char* list;
    const char* host;
    bool direct;
  } cases[] = {
      {"*", "anything.example", true},
      {"*", "10.1.2.3", true},
      {"gw.b.c", "gw.b.c", true},
      {"gw.b.c", "xgw.b.c", false},
      {"gw.b.c", "hw.b.c", false},
      {"gw.b.c", "gw.b.cd", false},
      {"*.b.c", "a.x.b.c", true},
      {"*.b.c", "a.b.c", true},
      {"*.b.c", "b.c", false},
      {"10.1.*.*", "10.1.5.7", true},
      {"10.1.*.*", "10.2.5.7", false},
      {"10.1.*.*", "5.7", false},
      {"a.*.c", "a.anything.c", true},
      {"a.*.c", "b.anything.c", false},
      {"*gw", "my-gw", true},  // no '.' left of '*': the rest matches
      {"GW.Example", "gw.example", true},  // host names ignore case
      {"one, two;three\tfour\xc3\xa9" "five", "four", true},
      {"one, two;three\tfour\xc3\xa9" "five", "five", true},
      {"one, two;three", "two;three", true},  // ';' is no separator
      {",, ,", "gw", false},
      {"", "gw", false},
      {"gw", "", false},
  };
  for (const auto& c : cases) {
    IKwProxySettings p;
    // Set turns an empty list into null, so the row with an empty list also covers settings that
    // have none.
    p.Set("proxy", kProxyHttp, 3128, c.list, nullptr, nullptr);
    EXPECT_EQ(MatchProxyBypass(p, c.host), c.direct) << "'" << c.list << "' vs '" << c.host << "'";
  }
}
