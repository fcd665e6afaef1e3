/*
 * Checks how a gateway text is split into scheme, user, password, host, port and path, and where
 * its port sits. Parse fills an address record from such a text, while LocateGatewayPort only
 * gives offsets into it, so a caller can cut or replace the port and leave the rest as typed. The
 * last test ties the two together: it puts a port at the reported offset and expects Parse to find
 * it there.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/gateway_address.h"

using namespace qvn;

TEST(GatewayAddress, Parse) {
  struct Case {
    const char16_t* text;
    const char16_t* scheme;
    const char16_t* user;
    const char16_t* password;
    const char16_t* host;
    const char16_t* port;
    const char16_t* path;
  };
  // The order of the cuts shows in the long row: "ssh" ends at "://", "some/path" starts after the
  // next slash, "bob:pw" ends at the last "@", and "2222" follows the last ":" of what remains.
  // The password starts at the first ":" after the user, so "bob:p:w" gives "p:w".
  const Case cases[] = {
      {u"gw.example.com", u"", u"", u"", u"gw.example.com", u"", u""},
      {u"alice@gw", u"", u"alice", u"", u"gw", u"", u""},
      {u"gw:22", u"", u"", u"", u"gw", u"22", u""},
      {u"  gw.example.com \t", u"", u"", u"", u"gw.example.com", u"", u""},
      {u":secret@gw", u"", u"", u"", u"gw", u"", u""},  // no user, so no password
      {u"a@b@gw", u"", u"a@b", u"", u"gw", u"", u""},    // the last "@" counts
      {u"ssh://bob:pw@gw:2222/some/path", u"ssh", u"bob", u"pw", u"gw", u"2222", u"some/path"},
      {u"ssh:// \\/bob@ /gw", u"ssh", u"bob", u"", u"", u"", u"gw"},
      {u"bob:p:w@gw", u"", u"bob", u"p:w", u"gw", u"", u""},
      {u"bob@ \t gw : 22 ", u"", u"bob", u"", u"gw", u"22", u""},
      {u"gw::22", u"", u"", u"", u"gw", u"22", u""},      // the whole run of ":" goes
      {u"gw:a:22", u"", u"", u"", u"gw:a", u"22", u""},
      {u" bob @gw", u"", u" bob ", u"", u"gw", u"", u""}, // the user is kept as written
      {u"gw/", u"", u"", u"", u"gw", u"", u""},
      {u"://gw", u"", u"", u"", u"gw", u"", u""},
      {u"", u"", u"", u"", u"", u"", u""},
      {nullptr, u"", u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    IKwGatewayAddress a;
    a.host.Append(u"stale");  // every field is replaced
    IKwGatewayAddress::Parse(c.text, a);
    // A std::u16string must not be built from a null pointer, so the null row gets a label of its
    // own.
    std::u16string where = c.text ? c.text : u"(null)";
    EXPECT_EQ(std::u16string(a.scheme.GetString()), c.scheme) << std::string(where.begin(), where.end());
    EXPECT_EQ(std::u16string(a.user.GetString()), c.user) << std::string(where.begin(), where.end());
    EXPECT_EQ(std::u16string(a.password.GetString()), c.password) << std::string(where.begin(), where.end());
    EXPECT_EQ(std::u16string(a.host.GetString()), c.host) << std::string(where.begin(), where.end());
    EXPECT_EQ(std::u16string(a.port.GetString()), c.port) << std::string(where.begin(), where.end());
    EXPECT_EQ(std::u16string(a.path.GetString()), c.path) << std::string(where.begin(), where.end());
  }
}

TEST(GatewayAddress, ParseFromOneOfItsOwnFields) {
  // The source text lives in the host buffer that Parse is about to replace. Parse has to finish
  // with the text, or copy it, before it changes that field.
  IKwGatewayAddress a;
  a.host.Append(u"carol@gw:22");
  IKwGatewayAddress::Parse(a.host.GetString(), a);
  EXPECT_EQ(std::u16string(a.user.GetString()), u"carol");
  EXPECT_EQ(std::u16string(a.host.GetString()), u"gw");
  EXPECT_EQ(std::u16string(a.port.GetString()), u"22");
}

TEST(GatewayAddress, PortPlaceLeavesUserPasswordAndPathAlone) {
  struct Case {
    const char16_t* text;
    const char16_t* withoutPort;
    const char16_t* port;  // nullptr: no port
  };
  // Blanks around the port stay in the reported range (" 80 "), although Parse trims them. "gw:"
  // counts as a present but empty port, unlike "gw", which has none.
  const Case cases[] = {
      {u"gw", u"gw", nullptr},
      {u"gw:2222", u"gw", u"2222"},
      {u"bob:pw@gw", u"bob:pw@gw", nullptr},  // the password's ":" is not a port
      {u"bob:pw@gw:22/path", u"bob:pw@gw/path", u"22"},
      {u"ssh://gw/a:b", u"ssh://gw/a:b", nullptr},  // nor is a ":" in the path or the scheme's
      {u"gw::22", u"gw", u"22"},
      {u"gw: 80 ", u"gw", u" 80 "},
      {u"gw:", u"gw", u""},
      {u"", u"", nullptr},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    IKwGatewayPortPlace place = LocateGatewayPort(c.text);
    EXPECT_EQ(place.present, c.port != nullptr) << std::string(text.begin(), text.end());
    // Without a port this still has to give back the whole text, which holds only if colon equals
    // portEnd. For "bob:pw@gw:22/path" colon is 9 and portEnd is 12, so the cut leaves
    // "bob:pw@gw/path".
    std::u16string cut = text.substr(0, size_t(place.colon)) + text.substr(size_t(place.portEnd));
    EXPECT_EQ(cut, c.withoutPort) << std::string(text.begin(), text.end());
    if (c.port) {
      // portBegin lies after the whole run of colons: in "gw::22" colon is 2, portBegin is 4 and
      // portEnd is 6.
      EXPECT_EQ(text.substr(size_t(place.portBegin), size_t(place.portEnd - place.portBegin)), c.port);
    }
    // A port put back where one belongs is the port Parse finds, and the
    // other parts stay.
    std::u16string back = cut.substr(0, size_t(place.colon)) + u":443" + cut.substr(size_t(place.colon));
    IKwGatewayAddress before, after;
    IKwGatewayAddress::Parse(c.text, before);
    IKwGatewayAddress::Parse(back.c_str(), after);
    EXPECT_EQ(std::u16string(after.port.GetString()), u"443");
    EXPECT_EQ(std::u16string(after.user.GetString()), std::u16string(before.user.GetString()));
    EXPECT_EQ(std::u16string(after.password.GetString()), std::u16string(before.password.GetString()));
    EXPECT_EQ(std::u16string(after.path.GetString()), std::u16string(before.path.GetString()));
  }
  EXPECT_FALSE(LocateGatewayPort(nullptr).present);
}
