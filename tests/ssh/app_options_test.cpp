// The options file as sessions read it: the proxy section, the Login Agent
// switch and the defaults for a missing or foreign file.

#include <gtest/gtest.h>

#include <string>

#include "foundation/app_settings.h"
#include "foundation/hex_text.h"
#include "foundation/wide_string.h"
#include "foundation/xml_file.h"
#include "platform/code_page.h"
#include "ssh/settings/app_options.h"
#include "ssh/settings/stored_password.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::u16string Wide(const std::string& text) {
  IKwWideString w;
  w.AssignMultiByteString(text.c_str(), CP_UTF8);
  return w.GetString();
}

// Builds the text a Password attribute holds: the password is scrambled in place, turned into hex
// and then narrowed for the XML source.
std::string StoredPasswordHex(const char16_t* password) {
  IKwWideString text(password);
  EXPECT_TRUE(ScrambleStoredPassword(text, true));
  HexEncodeWide(text);
  IKwByteString out;
  out.AssignWide(text.GetString(), text.length, CP_UTF8);
  return out.GetString();
}

// LoadProxyOptions of a "ProxyServer" element written with these attributes.
std::unique_ptr<IKwProxySettings> ProxyOf(const std::string& attributes) {
  // The attributes are pasted in as they are, so callers must pass well-formed XML with any
  // special characters already escaped.
  std::string xml = "<QuorvaneOptions><ProxyServer " + attributes + "/></QuorvaneOptions>";
  IKwByteString bytes(xml.c_str());
  IKwXmlNode* document = nullptr;
  ParseXmlDocument(document, bytes);
  auto proxy = LoadProxyOptions(IKwXmlNode::FindPath(document, u"QuorvaneOptions/ProxyServer", nullptr, false));
  // The document is freed before the caller sees the proxy, so the settings must own their strings
  // and not point into the tree.
  FreeXmlDocument(document);
  return proxy;
}

}  // namespace

TEST(AppOptions, ProxySectionNeedsTypeAddressAndPort) {
  struct Case {
    std::string attributes;
    bool proxy;
    int type;
  };
  // The rows accept types 4 and 5 and refuse 0 and 6. A missing port, an empty address or a
  // negative port also gives no proxy at all.
  const Case cases[] = {
      {R"(Type="4" Address="proxy1")", false, 0},
      {R"(Type="4" Address="proxy1" Port="1080")", true, 4},
      {R"(Type="0" Address="proxy1" Port="1080")", false, 0},
      {R"(Type="6" Address="proxy1" Port="1080")", false, 0},
      {R"(Type="1" Address="" Port="3128")", false, 0},
      {R"(Type="1" Address="proxy1" Port="-1")", false, 0},
      {R"(Type="5" Address="proxy1" Port="1080")", true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto proxy = ProxyOf(c.attributes);
    ASSERT_EQ(proxy != nullptr, c.proxy);
    // A refused row has no settings to inspect.
    if (!proxy) continue;
    EXPECT_EQ(proxy->type, c.type);
    EXPECT_STREQ(proxy->host, "proxy1");
    EXPECT_EQ(proxy->port, 1080);
    // Attributes that are absent leave null pointers, not empty strings.
    EXPECT_EQ(proxy->userName, nullptr);
    EXPECT_EQ(proxy->password, nullptr);
    EXPECT_EQ(proxy->directList, nullptr);
  }
}

TEST(AppOptions, ProxyUserPasswordAndDirectListAreRead) {
  auto proxy = ProxyOf("Type=\"5\" Address=\"proxy1\" Port=\"1080\" UserName=\"m\xC3\xBCller\" Password=\"" +
                       StoredPasswordHex(u"s\u00e9cret") + R"(" DirectConnection="*.corp,10.1.*.*")");
  ASSERT_TRUE(proxy);
  EXPECT_STREQ(proxy->userName, "m\xC3\xBCller");
  // The literal is split because the "c" after \xA9 would otherwise be read as another hex digit.
  // U+00E9 comes back as the UTF-8 bytes C3 A9.
  EXPECT_STREQ(proxy->password, "s\xC3\xA9" "cret");
  EXPECT_STREQ(proxy->directList, "*.corp,10.1.*.*");

  // A present but empty password, and one that does not decipher, give none.
  EXPECT_EQ(ProxyOf(R"(Type="1" Address="p" Port="1" Password="")")->password, nullptr);
  EXPECT_EQ(ProxyOf(R"(Type="1" Address="p" Port="1" Password="0041004200430044")")->password, nullptr);
}

TEST(AppOptions, FileGivesLoginAgentSwitchAndProxyOrDefaults) {
  struct Case {
    const char* file;  // nullptr: no file
    bool loginAgent;
    bool proxy;
  };
  // A missing file, a foreign root element and an empty attribute all keep the login agent on.
  // Once the attribute has text, "1" keeps it on, while "0" and "yes" turn it off.
  const Case cases[] = {
      {nullptr, true, false},
      {"not xml at all", true, false},
      {"<Other LoginAgent=\"0\"/>", true, false},
      {"<QuorvaneOptions/>", true, false},
      {"<QuorvaneOptions LoginAgent=\"\"/>", true, false},
      {"<QuorvaneOptions LoginAgent=\"1\"/>", true, false},
      {"<QuorvaneOptions LoginAgent=\"0\"/>", false, false},
      {"<QuorvaneOptions LoginAgent=\"yes\"/>", false, false},
      {"<QuorvaneOptions><ProxyServer Type=\"1\" Address=\"127.0.0.1\" Port=\"3128\"/></QuorvaneOptions>", true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // A new folder per row keeps an earlier row's file from being found.
    TempDir home;
    if (c.file) home.write("Quorvane/options.inx", c.file);
    CAppSettings settings;
    // The home folder must be set before loading, since the options file is looked up beneath it.
    ASSERT_EQ(settings.SetHomeFolder(Wide(home.path()).c_str()), 1);
    IKwAppOptions options;
    // Starts with stray bits set, so the exact comparison below fails if loading merely adds to
    // the old flags.
    options.optionFlags = 0xFFFF;
    LoadAppOptions(settings, options, nullptr);
    EXPECT_EQ(options.optionFlags, c.loginAgent ? kOptionLoginAgent : 0u);
    EXPECT_EQ(options.proxySettings != nullptr, c.proxy);
  }
}
