// What the main window shows of a session: the session-information lines,
// the port rows, the gateway and address texts, the login prompt and the
// tray tooltip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/main_commands.h"
#include "app/model/port_rows.h"
#include "app/model/session_info_lines.h"
#include "app/model/session_texts.h"
#include "app/model/task_groups.h"
#include "platform/file_system.h"
#include "ssh/connection/ssh2_session_info.h"
#include "ssh/crypto/crypto_engine.h"

using namespace qvn;

namespace {

// Comparing through c_str() stops at the first null in the string, so text behind an embedded null
// would go unnoticed.
std::string U8(const std::u16string& s) { return NativePath(s.c_str()); }

}  // namespace

// Each case makes one TakeInfoLine call, which yields the trimmed text and a pointer to the start
// of the next line. In "> Protocol :\nx" the span runs from P to l, so the marker, the spaces and
// the colon fall away and the pointer lands on x.
TEST(InfoLines, SpanRunsFromTheFirstToTheLastLetterDigitOrParenthesis) {
  struct Case {
    const char* text;
    const char* out;
    // An empty rest is not the same as none: "" means a line break was found with nothing behind
    // it, while null tells a reading loop to stop.
    const char* rest;  // nullptr: none
  } cases[] = {
      {"> Protocol :\nx", "Protocol", "x"},
      {"SSH2 (SSH-2.0-Server)   \nx", "SSH2 (SSH-2.0-Server)", "x"},
      {"aes128-ctr (local) / aes128-ctr (server)\n", "aes128-ctr (local) / aes128-ctr (server)", ""},
      // Digits belong to the names.
      {"3des-cbc\n", "3des-cbc", ""},
      {"hmac-sha1\n", "hmac-sha1", ""},
      {"hmac-sha1-96\n", "hmac-sha1-96", ""},
      {"hmac-md5\n", "hmac-md5", ""},
      {"hmac-ripemd160\n", "hmac-ripemd160", ""},
      {"SSH2 (SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3)   \n", "SSH2 (SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3)", ""},
      // No span: nothing, and the reading stops.
      {"\nnext", "", nullptr},
      {" : \nnext", "", nullptr},
      // The last line is taken whole.
      {"  none  ", "  none  ", nullptr},
  };
  for (const Case& c : cases) {
    // The junk shows that the call clears the output itself; an untouched string would fail the
    // cases that expect "".
    std::string out = "junk";
    const char* rest = TakeInfoLine(out, c.text);
    EXPECT_EQ(out, c.out) << c.text;
    if (c.rest) {
      ASSERT_NE(rest, nullptr) << c.text;
      EXPECT_STREQ(rest, c.rest) << c.text;
    } else {
      EXPECT_EQ(rest, nullptr) << c.text;
    }
  }
  // A null text is accepted and ends the reading again, so a caller may pass the returned pointer
  // straight back in. The output is still cleared.
  std::string out = "junk";
  EXPECT_EQ(TakeInfoLine(out, nullptr), nullptr);
  EXPECT_EQ(out, "");
}

TEST(InfoLines, ConnectionDetailsOfTheEnginesText) {
  IKwCryptoEngine::ReleaseAll();
  IKwSsh2DirectionNames out, in;
  out.cipher = "3des-cbc";
  in.cipher = "aes128-ctr";
  // Equal names for both directions collapse into one, so the result reads "hmac-sha1-96 (MAC)"
  // without local and server parts.
  out.mac = in.mac = "hmac-sha1-96";
  // Only the outgoing side gets a compression name. The incoming side keeps its default and is
  // shown as "none (server)".
  out.compression = "zlib";
  IKwByteString text;
  BuildSsh2SessionInfoText(text, "SSH-2.0-Server", out, in);
  // The text comes from the engine's own builder instead of a literal, so a change to its layout
  // that the reader does not follow fails here.
  ConnectionDetails d = ReadConnectionDetails(text.GetString());
  EXPECT_EQ(d.protocol, "SSH2 (SSH-2.0-Server)");
  EXPECT_EQ(d.algorithms,
            "3des-cbc (local) / aes128-ctr (server) (Cipher)\n"
            "hmac-sha1-96 (MAC)\n"
            "zlib (local) / none (server) (Compression)");

  // The group is built from the same text: the protocol is the first item, and the last one
  // carries the group-end spacing.
  TaskGroup group = BuildConnectionDetailsGroup(true, text.GetString());
  EXPECT_EQ(group.id, kConnectionDetailsGroupId);
  EXPECT_EQ(U8(group.caption), "Connection Details");
  ASSERT_EQ(group.items.size(), 2u);
  EXPECT_EQ(U8(group.items[0].caption), "SSH2 (SSH-2.0-Server)");
  EXPECT_EQ(group.items[1].spacing, TaskItemSpacing::kGroupEnd);
  // While not connected a null text is allowed, and the group shrinks to one placeholder item.
  TaskGroup idle = BuildConnectionDetailsGroup(false, nullptr);
  ASSERT_EQ(idle.items.size(), 1u);
  EXPECT_EQ(U8(idle.items[0].caption), "Not connected.");
}

TEST(AccessPointGroup, AddressAndGatewayPairsWhileConnected) {
  // Each pair is a caption item followed by a value item, which makes four. The address caption
  // and its value share one id, so an item cannot be told from its partner by id alone.
  TaskGroup g = BuildAccessPointGroup(true, u"127.0.0.1", u"me@gateway1");
  EXPECT_EQ(g.id, kAccessPointGroupId);
  EXPECT_EQ(U8(g.caption), "Local Access Point");
  EXPECT_TRUE(g.special);
  EXPECT_FALSE(g.expandable);
  EXPECT_EQ(g.icon, kGroupIconConnected);
  ASSERT_EQ(g.items.size(), 4u);
  EXPECT_EQ(g.items[0].id, kAddressItemId);
  EXPECT_EQ(U8(g.items[0].caption), "IP Address");
  EXPECT_TRUE(g.items[0].bold);
  EXPECT_EQ(g.items[1].id, kAddressItemId);
  EXPECT_EQ(U8(g.items[1].caption), "127.0.0.1");
  EXPECT_EQ(U8(g.items[2].caption), "Remote Access Gateway");
  EXPECT_EQ(U8(g.items[3].caption), "me@gateway1");
  EXPECT_EQ(g.items[2].spacing, TaskItemSpacing::kPairCaption);
  EXPECT_EQ(g.items[3].spacing, TaskItemSpacing::kPairValue);

  TaskGroup idle = BuildAccessPointGroup(false, u"", u"");
  EXPECT_EQ(idle.icon, kGroupIconIdle);
  ASSERT_EQ(idle.items.size(), 1u);
  EXPECT_EQ(U8(idle.items[0].caption), "Not connected.");
  // The lone placeholder is also the last item, so it takes the group-end spacing instead of a
  // pair spacing.
  EXPECT_EQ(idle.items[0].spacing, TaskItemSpacing::kGroupEnd);
}

TEST(PortRows, SortedWithImagesDestinationsAndErrors) {
  IKwPortMappingList list;
  // Pushed at the head: the list holds 8080, 1080, 3389, 22, 2222 in that order.
  list.AddMapping("", 2222, 0, false);                // empty host: dynamic
  list.AddMapping("preset.example", 22, 2022, true);  // preset: no port shown
  // AddMapping returns the new entry, so the error can be set on it directly. 10048 is 0x2740, the
  // Windows sockets code for an address already in use, and it turns up in hexadecimal in the
  // row's description.
  list.AddMapping("rdp", 3389, 3389, false)->lastError = 10048;
  // A null host counts as dynamic, just like the empty one on port 2222; both rows get the proxy
  // description.
  list.AddMapping(nullptr, 1080, 0, false);
  list.AddMapping("intranet", 8080, 80, false);
  std::vector<PortRow> rows;
  // Starting at -1 proves that the failed count is written and not merely left alone.
  int32_t failed = -1;
  // The return value counts the listening rows only: five mappings less the failed one on 3389
  // gives 4.
  EXPECT_EQ(BuildPortRows(list, rows, &failed), 4);
  EXPECT_EQ(failed, 1);
  // Stops the test on a wrong size, because the loop below indexes the expected table by the
  // number of rows.
  ASSERT_EQ(rows.size(), 5u);
  struct Expected {
    int32_t port;
    int32_t image;
    std::string description;
  } expected[] = {
      {22, kPortImageListening, "preset.example"},
      {1080, kPortImageListening, "Proxy Server Mode (SOCKS 4/5)"},
      {2222, kPortImageListening, "Proxy Server Mode (SOCKS 4/5)"},
      {3389, kPortImageFailed, "rdp (Port:3389) - "},
      {8080, kPortImageListening, "intranet (Port:80)"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].localPort, expected[i].port);
    EXPECT_EQ(U8(rows[i].portText), std::to_string(expected[i].port));
    EXPECT_EQ(rows[i].image, expected[i].image) << i;
    // The wording between the port and the code is not pinned down for a failed row. rfind with
    // position 0 yields 0 only when the description starts with the expected text, and the code is
    // then looked for anywhere.
    if (expected[i].image == kPortImageFailed) {
      EXPECT_EQ(U8(rows[i].description).rfind(expected[i].description, 0), 0u) << U8(rows[i].description);
      EXPECT_NE(U8(rows[i].description).find("(0x00002740)"), std::string::npos) << U8(rows[i].description);
    } else {
      EXPECT_EQ(U8(rows[i].description), expected[i].description);
    }
  }
}

TEST(SessionTexts, GatewayAddressPromptAndCaption) {
  // Port 22 is left out as the SSH default, any other port is spelled out, and an empty user name
  // drops the "@" as well.
  EXPECT_EQ(U8(FormatGatewayDisplayText("me", "gateway1", 22)), "me@gateway1");
  EXPECT_EQ(U8(FormatGatewayDisplayText("me", "gateway1", 2222)), "me@gateway1 (Port:2222)");
  EXPECT_EQ(U8(FormatGatewayDisplayText("", "gateway1", 22)), "gateway1");

  const std::vector<std::u16string> none, three = {u"127.0.0.1", u"10.0.0.2", u"192.168.1.5"};
  // The address is a number with its first part in the highest byte: 0x7F000001 is 127.0.0.1. A
  // nonzero address is shown by itself, whatever the list holds, and zero stands for any address.
  EXPECT_EQ(U8(FormatBindAddressText(0x7F000001, three)), "127.0.0.1");
  EXPECT_EQ(U8(FormatBindAddressText(0x0A000002, none)), "10.0.0.2");
  EXPECT_EQ(U8(FormatBindAddressText(0, none)), "(Any IP assigned to this computer)");
  EXPECT_EQ(U8(FormatBindAddressText(0, three)),
            "127.0.0.1\n10.0.0.2\n192.168.1.5\n(Any IP assigned to this computer)");
  EXPECT_EQ(U8(LocalAccessIpText(0xC0A80105, three)), "192.168.1.5");
  // Unlike the bind text, this one ends every line with \r\n, the last included, and has no
  // closing line for any address. With no addresses it is therefore empty.
  EXPECT_EQ(U8(LocalAccessIpText(0, three)), "127.0.0.1\r\n10.0.0.2\r\n192.168.1.5\r\n");
  EXPECT_EQ(U8(LocalAccessIpText(0, none)), "");

  EXPECT_EQ(U8(LoginPromptText(u"Office\\Gateway1 (gateway1)")),
            "Please enter your login user ID\r\nfor 'Office\\Gateway1 (gateway1)'.");
  EXPECT_EQ(U8(PortListCaption(3)), "Port Mappings (Active Sessions: 3)");
}

TEST(SessionTexts, TrayTipByState) {
  struct Case {
    int32_t state;
    bool session;
    uint32_t bound;
    int32_t active;
    // This is BuildTrayTip's return value. When it is false the tip must stay as constructed, with
    // empty text and icon 0, as for a connected state without a session or a stopping one.
    bool changes;
    std::string tip;
    int32_t icon;
  } cases[] = {
      {kStateIdle, false, 0, 0, true, "QVN (Quorvane)\n(Not Connected)", kTrayIconIdle},
      {kStateConnecting, true, 0, 0, true, "QVN (Quorvane)\n(Connecting...)", kTrayIconIdle},
      {kStateConnected, true, 0x7F000001, 0, true, "QVN (Quorvane)\nLocal Access Point\nIP Address: 127.0.0.1",
       kTrayIconConnected},
      {kStateConnected, true, 0x7F000001, 2, true,
       "QVN (Quorvane)\nLocal Access Point\nIP Address: 127.0.0.1\n(Active Sessions: 2)", kTrayIconConnected},
      {kStateConnected, true, 0, 1, true,
       "QVN (Quorvane)\nLocal Access Point\nIP Address: (Any available IP)\n(Active Sessions: 1)",
       kTrayIconConnected},
      {kStateConnected, false, 0x7F000001, 0, false, "", 0},
      {kStateStopping, true, 0x7F000001, 0, false, "", 0},
  };
  for (const Case& c : cases) {
    // A fresh tip for each case keeps an earlier case's text from hiding a call that wrote
    // nothing.
    TrayTip tip;
    EXPECT_EQ(BuildTrayTip(c.state, c.session, c.bound, c.active, tip), c.changes) << c.state;
    EXPECT_EQ(U8(tip.text), c.tip);
    EXPECT_EQ(tip.icon, c.icon);
  }
}
