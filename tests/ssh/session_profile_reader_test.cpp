// Reading session profiles into a session: required elements, the rules of
// every attribute, the stored password and the port ranges.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/hex_text.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "ssh/session/client_version.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/settings/session_profile_reader.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/settings/stored_password.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// A profile from its parts: the attributes of Local, the Port lines, the
// Remote attributes, the SSH element and the AutoLogin element.
std::string Profile(const std::string& localAttributes, const std::string& ports, const std::string& remoteAddress,
                    const std::string& ssh = "<SSH/>", const std::string& autoLogin = "",
                    const std::string& portMapAttributes = "") {
  // The arguments go into the XML without escaping, so a caller has to pass text that is already
  // valid where it lands, such as attribute values that hold no double quote.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneProfile>\r\n\t<Local " + localAttributes +
         ">\r\n\t\t<PortMap " + portMapAttributes + ">" + ports + "</PortMap>\r\n\t</Local>\r\n\t<Remote Address=\"" +
         remoteAddress + "\">" + ssh + autoLogin + "</Remote>\r\n</QuorvaneProfile>\r\n";
}

struct Read {
  bool ok = false;
  uint32_t bindAddress = 0;
  // Starts with a text of its own so that a test can tell a reader that cleared it from one that
  // left it alone.
  IKwWideString gatewayText{u"stale"};
  IKwGatewaySession session;
};

// Reads the text as a profile file; `read` holds the outcome.
void ReadText(Read& read, const std::string& text) {
  TempDir dir;
  std::string path = dir.write("p.qvn", text);
  // The display holds the addresses of the fields in `read`, so the bind address and the gateway
  // text land there directly, also when the read fails.
  IKwProfileDisplay display{&read.bindAddress, &read.gatewayText};
  read.ok = ReadSessionProfile(display, read.session, WidePath(path).c_str());
}

// Equality compares the three fields, so comparing two vectors of mappings also checks their
// number and order. A dynamic mapping has port 0 along with its empty host.
struct Mapping {
  int32_t local;
  std::string host;  // empty: dynamic
  int32_t port;
  bool operator==(const Mapping&) const = default;
};

// Follows the list from its first entry, so the result has the list's own order. A null
// destination host becomes an empty string, which stands for a dynamic mapping.
std::vector<Mapping> Mappings(const IKwGatewaySession& s) {
  std::vector<Mapping> out;
  for (IKwPortMapping* m = s.localMappings.first; m; m = m->next)
    out.push_back({m->localPort, m->destinationHost ? m->destinationHost : "", m->destinationPort});
  return out;
}

// Builds the attribute the way a stored password is written: scrambled first, then turned into
// hex, which an XML attribute can hold whatever the scrambled text contains. The check is a
// non-fatal one because a function that returns a value cannot use the fatal form.
std::string HexStoredPassword(const char16_t* password) {
  IKwWideString text(password);
  EXPECT_TRUE(ScrambleStoredPassword(text, true));
  HexEncodeWide(text);
  IKwByteString ansi;
  ansi.AssignWide(text.GetString(), text.length, CP_UTF8);
  return ansi.GetString();
}

}  // namespace

TEST(SessionProfile, SmallestProfileGivesTheDefaults) {
  Read r;
  // A value the reader must overwrite; 5 left in place would show that a missing BindIP was passed
  // over.
  r.bindAddress = 5;
  ReadText(r, "<QuorvaneProfile><Local><PortMap/></Local><Remote Address=\"gw\"><SSH/></Remote></QuorvaneProfile>");
  ASSERT_TRUE(r.ok);
  const IKwConnectionParams& p = r.session.settings.connectionParams;
  EXPECT_EQ(r.bindAddress, 0x7F000001u);
  EXPECT_TRUE(r.gatewayText.IsEmpty());
  EXPECT_EQ(r.session.localMappings.first, nullptr);
  EXPECT_EQ(r.session.localMappings.defaultBindAddress, 0x7F000001u);
  EXPECT_EQ(r.session.localMappings.flags, IKwPortMappingList::kUseServerPresetPorts);
  EXPECT_STREQ(p.host.GetString(), "gw");
  EXPECT_EQ(p.port, 22);
  EXPECT_TRUE(p.user.IsEmpty());
  EXPECT_TRUE(p.password.IsEmpty());
  EXPECT_TRUE(p.ipText.IsEmpty());
  EXPECT_STREQ(p.clientId, kClientId);
  EXPECT_EQ(r.session.settings.protocolMode, kProtocolSsh2Only);
  EXPECT_EQ(r.session.keepAliveSeconds, 0);
  uint8_t defaults[5];
  // The expected order is asked of the same function that supplies the defaults, so a change of
  // the default order does not break this test.
  FillDefaultAlgorithmPrefs(defaults, 5, kAlgorithmGroupUserAuth);
  EXPECT_EQ(0, memcmp(r.session.settings.ssh2Prefs.userAuth, defaults, 5));
}

TEST(SessionProfile, ProfilesMissingARequiredPartAreRefused) {
  const std::string ok = Profile("", "", "gw");
  // Makes sure the helper adds an SSH element by itself, so that the rows built with it are
  // refused for their address and not for a missing element.
  ASSERT_NE(ok.find("<SSH/>"), std::string::npos);
  struct Case {
    const char* what;
    // The port 65558 is 65536 + 22, so a reader that kept just the low 16 bits would take it for
    // port 22 and accept the profile.
    std::string text;
  } cases[] = {
      {"not XML", "garbage"},
      {"other root", "<Other><Local><PortMap/></Local><Remote Address=\"gw\"><SSH/></Remote></Other>"},
      {"no Local", "<QuorvaneProfile><Remote Address=\"gw\"><SSH/></Remote></QuorvaneProfile>"},
      {"no PortMap", "<QuorvaneProfile><Local/><Remote Address=\"gw\"><SSH/></Remote></QuorvaneProfile>"},
      {"no Remote", "<QuorvaneProfile><Local><PortMap/></Local></QuorvaneProfile>"},
      {"no SSH", "<QuorvaneProfile><Local><PortMap/></Local><Remote Address=\"gw\"/></QuorvaneProfile>"},
      {"no host", Profile("", "", "user@:22")},
      {"no Address", "<QuorvaneProfile><Local><PortMap/></Local><Remote><SSH/></Remote></QuorvaneProfile>"},
      {"names differ in case", "<QuorvaneProfile><local><PortMap/></local><Remote Address=\"gw\"><SSH/></Remote>"
                               "</QuorvaneProfile>"},
      {"gateway port past 65535", Profile("", "", "gw:65558")},
  };
  for (const Case& c : cases) {
    Read r;
    ReadText(r, c.text);
    EXPECT_FALSE(r.ok) << c.what;
  }
  Read missing;
  // The gateway text pointer is null here: a caller may leave it out.
  IKwProfileDisplay display{&missing.bindAddress, nullptr};
  EXPECT_FALSE(ReadSessionProfile(display, missing.session, u"/nonexistent/dir/p.qvn"));
  // The field began as 0, so the loopback default is written even though the file could not be
  // opened.
  EXPECT_EQ(missing.bindAddress, 0x7F000001u);
}

TEST(SessionProfile, PortEntriesAreKeptOrDroppedByTheirAttributes) {
  struct Case {
    std::string entry;
    // An empty list means the entry is dropped. The port is what follows the last colon, so a:b:22
    // gives host a:b; a number alone is a port on localhost, and a name without a port is dropped.
    std::vector<Mapping> mappings;
  } cases[] = {
      {R"(<Port Type="0" Local="8080" DestAddr="intranet:80"/>)", {{8080, "intranet", 80}}},
      {R"(<Port Local="8080" DestAddr="intranet:80"/>)", {{8080, "intranet", 80}}},
      {R"(<Port Type="1" Local="1080"/>)", {{1080, "", 0}}},
      {R"(<Port Type="1" Local="1080" DestAddr="ignored:1"/>)", {{1080, "", 0}}},
      {R"(<Port Type="0" Local="1" DestAddr=":8080"/>)", {{1, "localhost", 8080}}},
      {R"(<Port Type="0" Local="1" DestAddr="8080"/>)", {{1, "localhost", 8080}}},
      {R"(<Port Type="0" Local="1" DestAddr="a:b:22"/>)", {{1, "a:b", 22}}},
      {R"(<Port Type="0" Local="65535" DestAddr="h:65535"/>)", {{65535, "h", 65535}}},
      {R"(<Port Type="0" Local="0" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="0" Local="-5" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="0" Local="abc" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="0" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="2" Local="1" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="-1" Local="1"/>)", {}},
      {R"(<Port Type="0" Local="1" DestAddr="intranet"/>)", {}},
      {R"(<Port Type="0" Local="1" DestAddr="h:0"/>)", {}},
      {R"(<Port Type="0" Local="1" DestAddr=""/>)", {}},
      {R"(<Port Type="0" Local="1"/>)", {}},
      // Outside 1..65535: dropped, never wrapped onto another port.
      {R"(<Port Type="0" Local="65536" DestAddr="h:80"/>)", {}},
      {R"(<Port Type="1" Local="70000"/>)", {}},
      {R"(<Port Type="0" Local="1" DestAddr="h:65617"/>)", {}},
      {R"(<Port Type="0" Local="1" DestAddr="h:99999999999"/>)", {}},
  };
  for (const Case& c : cases) {
    Read r;
    ReadText(r, Profile("", c.entry, "gw"));
    // A dropped entry does not fail the profile. The gateway's own port differs: one past 65535
    // refuses the whole file.
    ASSERT_TRUE(r.ok) << c.entry;
    // The rows past the range would show a wrap: 65617 is 65536 + 81 and would turn up as port 81,
    // and 70000 as 4464.
    EXPECT_EQ(Mappings(r.session), c.mappings) << c.entry;
  }
}

TEST(SessionProfile, MappingsKeepTheFileOrderAndOtherChildrenAreIgnored) {
  Read r;
  ReadText(r, Profile("", R"(<Port Type="1" Local="1080"/><Other Local="5"/><Port Local="1" DestAddr="x:1"/>)"
                          R"(<Port Type="9" Local="3"/><Port Local="2" DestAddr="y:2"/>)",
                      "gw"));
  ASSERT_TRUE(r.ok);
  // The entry of type 9 and the element with another name leave no gap, and the entries around
  // them keep their order.
  EXPECT_EQ(Mappings(r.session), (std::vector<Mapping>{{1080, "", 0}, {1, "x", 1}, {2, "y", 2}}));
  for (IKwPortMapping* m = r.session.localMappings.first; m; m = m->next) {
    // The entries carry no address of their own; the one from the profile is kept once, in the
    // list's defaultBindAddress.
    EXPECT_EQ(m->bindAddress, nullptr);
    EXPECT_EQ(m->preset, 0);
  }
}

TEST(SessionProfile, BindAddressAndPresetPortsFollowTheirAttributes) {
  struct Case {
    std::string local, portMap;
    uint32_t address;
    // Of the values tried, 0 alone clears the flag. A missing attribute, an empty one, 1 and 7
    // leave it set.
    uint8_t flags;
  } cases[] = {
      {R"(BindIP="0.0.0.0")", "", 0, IKwPortMappingList::kUseServerPresetPorts},
      {R"(BindIP="10.1.2.3")", R"(UseServerPresetPorts="0")", 0x0A010203, 0},
      {R"(BindIP="not an address")", R"(UseServerPresetPorts="")", 0x7F000001, IKwPortMappingList::kUseServerPresetPorts},
      {R"(BindIP="255.255.255.255")", R"(UseServerPresetPorts="7")", 0x7F000001,
       IKwPortMappingList::kUseServerPresetPorts},
      {R"(BindIP="")", R"(UseServerPresetPorts="1")", 0x7F000001, IKwPortMappingList::kUseServerPresetPorts},
  };
  for (const Case& c : cases) {
    Read r;
    ReadText(r, Profile(c.local, "", "gw", "<SSH/>", "", c.portMap));
    ASSERT_TRUE(r.ok) << c.local;
    EXPECT_EQ(r.bindAddress, c.address) << c.local;
    // The address goes to two places, the display and the mapping list, and the two have to agree.
    EXPECT_EQ(r.session.localMappings.defaultBindAddress, c.address) << c.local;
    EXPECT_EQ(r.session.localMappings.flags, c.flags) << c.local << " " << c.portMap;
  }
}

TEST(SessionProfile, GatewayAddressGivesHostPortAndUser) {
  struct Case {
    std::string address;
    std::string host, user;
    // A port of 0 or below falls back to 22 rather than refusing the profile. The scheme and the
    // path around host and port are dropped.
    int32_t port;
  } cases[] = {
      {"gw.example", "gw.example", "", 22},
      {"ssh://bob:pw@gw.example:2222/path", "gw.example", "bob", 2222},
      {"bob@gw.example:0", "gw.example", "bob", 22},
      {"gw.example:-4", "gw.example", "", 22},
      {"gw.example:65535", "gw.example", "", 65535},
      {"J\xC3\xBCrgen@gw", "gw", "J\xC3\xBCrgen", 22},
  };
  for (const Case& c : cases) {
    Read r;
    ReadText(r, Profile("", "", c.address));
    ASSERT_TRUE(r.ok) << c.address;
    const IKwConnectionParams& p = r.session.settings.connectionParams;
    EXPECT_STREQ(p.host.GetString(), c.host.c_str()) << c.address;
    // The user name is compared as bytes, so the name with an umlaut must come out in UTF-8, not
    // in a local code page.
    EXPECT_STREQ(p.user.GetString(), c.user.c_str()) << c.address;
    EXPECT_EQ(p.port, c.port) << c.address;
    EXPECT_TRUE(p.password.IsEmpty()) << "the address's password is not used";
  }
}

TEST(SessionProfile, AutoLoginGivesUserAndStoredPassword) {
  // The accented letter is one UTF-16 unit here and the two bytes C3 A9 in the expected password,
  // so this also checks the conversion to UTF-8 after unscrambling.
  const std::string hex = HexStoredPassword(u"s\u00e9cret!");
  struct Case {
    std::string autoLogin;
    // The expected text is split after the byte A9 because the c that follows is a hex digit and
    // would otherwise be read as part of the escape.
    std::string user, password;
  } cases[] = {
      {"<AutoLogin><UserID Send=\"carol\"/><Password Send=\"" + hex + "\"/></AutoLogin>", "carol",
       "s\xC3\xA9" "cret!"},
      {"<AutoLogin><UserID Send=\"\"/><Password Send=\"\"/></AutoLogin>", "bob", ""},
      {"<AutoLogin/>", "bob", ""},
      // A text that does not unscramble is no password at all.
      {"<AutoLogin><Password Send=\"0123456789ABCDEF\"/></AutoLogin>", "bob", ""},
      {"<AutoLogin><Password Send=\"" + hex.substr(0, hex.size() - 4) + "\"/></AutoLogin>", "bob", ""},
  };
  for (const Case& c : cases) {
    Read r;
    // The address supplies bob as the fallback: a non-empty UserID replaces it, while an empty or
    // missing one leaves it.
    ReadText(r, Profile("", "", "bob@gw", "<SSH/>", c.autoLogin));
    // A password that cannot be unscrambled does not refuse the profile; it just leaves the
    // password empty. The last row gets there by cutting four hex digits off a good one.
    ASSERT_TRUE(r.ok) << c.autoLogin;
    const IKwConnectionParams& p = r.session.settings.connectionParams;
    EXPECT_STREQ(p.user.GetString(), c.user.c_str()) << c.autoLogin;
    // Built from the stored length and not up to the first zero byte, so stray bytes after the
    // text would show up as a difference.
    EXPECT_EQ(std::string(p.password.GetString(), size_t(p.password.length)), c.password) << c.autoLogin;
  }
}

TEST(SessionProfile, SshElementGivesKeepAliveAndPreferences) {
  Read r;
  ReadText(r, Profile("", "", "gw",
                      "<SSH KeepAliveIdleTime=\"45\"><UserAuth Methods=\"publickey,password\" "
                      "KeyFile_publickey=\"id_rsa\" KeyFile_hostbased=\"host\"/></SSH>"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.session.keepAliveSeconds, 45);
  const IKwSsh2AlgorithmPrefs& prefs = r.session.settings.ssh2Prefs;
  // The slots follow the order of the Methods attribute: publickey is stored as 2 and password as
  // 0. The remaining slots hold 0xFF, so the methods that were not listed are not added behind
  // them.
  const uint8_t expected[5] = {2, 0, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(prefs.userAuth, expected, 5));
  EXPECT_EQ(std::u16string(prefs.publicKeyFile.GetString()), u"id_rsa");
  EXPECT_EQ(std::u16string(prefs.hostBasedKeyFile.GetString()), u"host");
}
