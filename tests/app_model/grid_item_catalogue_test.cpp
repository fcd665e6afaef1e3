// The property-grid item catalogue on the in-memory grid: provider choices,
// the key-file rule, the proxy and automatic-login rules, the default
// algorithm lists, and the table builder they all stand on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "foundation/string_array.h"

using namespace qvn;

namespace {

std::vector<GridConstraint> Choices(const IKwGridItem& item) {
  std::vector<GridConstraint> out;
  for (int32_t i = 0; i < item.GetConstraintCount(); ++i) out.push_back(item.GetConstraint(i));
  return out;
}

// Widens byte by byte, which is right for ASCII alone; UTF-8 beyond that would come out wrong.
std::u16string Text(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The proxy and provider part of the options grid, and the automatic login
// and key files of the profile grid, as their tables build them.
constexpr GridRow kOptionsRows[] = {
    {0, 5390}, {6, 5391}, {1, 5392}, {3, 5393}, {1, 5394}, {1, 5395}, {1, 5396}, {-3, 1},
    {0, 5350}, {6, 5351}, {6, 5352}, {6, 5353}, {8, 5354}, {-3, 1},
};
// Kind -1 adds an item and opens it for the rows that follow, and {-3, 1} climbs one level. So
// 5333 and 5334 lie under 5332, 5335 is back under 5310, and 5704 and 5707 lie under 5702 and
// 5705, which both belong to 5700.
constexpr GridRow kProfileRows[] = {
    {0, 7050}, {-1, 5310}, {2, 5331}, {-1, 5332}, {6, 5333}, {6, 5334}, {-3, 1}, {2, 5335}, {-3, 1},
    {-1, 5700}, {8, 5701}, {-1, 5702}, {1, 5704}, {-3, 1}, {-1, 5705}, {1, 5707},
};

// A grid built from one of the tables above with the real initialiser, so its items already carry
// their choices and password masks when a test begins. The row count comes from the array type and
// cannot drift from the table.
struct Grid {
  MemoryGrid grid;
  template <size_t N>
  explicit Grid(const GridRow (&rows)[N]) {
    BuildMemoryGrid(grid, rows, int32_t(N), InitPropertyGridItem);
  }
  IKwGridItem& operator[](int32_t id) const {
    IKwGridItem* item = grid.FindItem(id);
    EXPECT_NE(item, nullptr) << id;
    return *item;
  }
};

}  // namespace

TEST(GridBuilder, BuildsTheTableShapeAndCallsBackForEveryCategoryAndItem) {
  // Static, so that the lambda needs no capture and converts to a plain function pointer. It
  // outlives one run of the test, hence the clear before use.
  static std::vector<std::pair<IKwGridItem*, int32_t>> calls;
  calls.clear();
  auto record = [](IKwGridItem* item, int32_t id) { calls.emplace_back(item, id); };

  MemoryGrid grid;
  const GridRow port[] = {{0, 7030}, {6, 6630}, {3, 6631}, {-1, 6625}, {1, 6633}, {3, 6634}};
  // The result is the item still open for children when the rows end. Here that is 6625, opened by
  // its -1 row and not closed again.
  IKwGridItem* end = BuildMemoryGrid(grid, port, 6, record);
  ASSERT_EQ(grid.Categories().size(), 1u);
  IKwGridItem& category = *grid.Categories()[0];
  ASSERT_EQ(category.GetChildCount(), 3);
  EXPECT_EQ(category.GetChild(0)->GetKind(), kGridRowList);
  EXPECT_EQ(category.GetChild(1)->GetKind(), kGridRowNumber);
  IKwGridItem* destination = category.GetChild(2);
  EXPECT_EQ(end, destination);
  ASSERT_EQ(destination->GetChildCount(), 2);
  EXPECT_EQ(destination->GetChild(0)->GetId(), 6633);
  EXPECT_EQ(destination->GetChild(1)->GetParent(), destination);
  ASSERT_EQ(calls.size(), 6u);
  // An entry without an item counts as -1 and would fail here; in this table every row builds
  // something.
  for (auto& [item, id] : calls) EXPECT_EQ(item ? item->GetId() : -1, id);

  // Descend into an item, climb back; a climb never passes the top; an
  // unknown kind builds nothing but still calls back, with none.
  calls.clear();
  MemoryGrid nested;
  // Row by row: 2 goes under category 1, -2 opens the last item, so 3 goes under 2. One climb
  // returns to the category for 4. Then 5 is opened, and a climb of 99 stops at the category,
  // where 6 lands.
  const GridRow rows[] = {{0, 1}, {1, 2}, {-2, 0}, {1, 3}, {-3, 1}, {1, 4}, {-1, 5}, {-3, 99}, {1, 6}, {42, 7}};
  IKwGridItem* last = BuildMemoryGrid(nested, rows, 10, record);
  EXPECT_EQ(last, nested.FindItem(1));
  EXPECT_EQ(nested.FindItem(3)->GetParent(), nested.FindItem(2));
  EXPECT_EQ(nested.FindItem(4)->GetParent(), nested.FindItem(1));
  EXPECT_EQ(nested.FindItem(6)->GetParent(), nested.FindItem(1));
  EXPECT_EQ(nested.FindItem(7), nullptr);
  // Ten rows less the one descent and the two climbs, which make no call.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls.back().first, nullptr);
  EXPECT_EQ(calls.back().second, 7);
}

TEST(GridConstraints, SelectionByDataAndTextAndTheAttributeExchange) {
  MemoryGrid grid;
  MemoryGridItem& list = *grid.AddCategory(1)->AddChild(2, kGridRowList);
  SelectConstraintByData(3, &list);
  EXPECT_EQ(list.ValueText(), u"");  // no choices: an empty text
  EXPECT_EQ(list.GetCurrentConstraint(), -1);

  // Choices sharing one data word keep the chosen index.
  list.AddConstraint(u"first", 24);
  list.AddConstraint(u"second", 24);
  list.AddConstraint(u"third", 7);
  SelectConstraintByData(7, &list);
  EXPECT_EQ(list.GetCurrentConstraint(), 2);
  SelectConstraintByData(99, &list);  // no such data: the first choice
  EXPECT_EQ(list.GetCurrentConstraint(), 0);
  EXPECT_EQ(list.ValueText(), u"first");
  // Both text and data must match, and the text by exact case. A failed search returns false and
  // leaves the selection alone, as index 1 below confirms.
  EXPECT_TRUE(SelectConstraintByTextAndData(&list, u"second", 24));
  EXPECT_EQ(list.GetCurrentConstraint(), 1);
  EXPECT_FALSE(SelectConstraintByTextAndData(&list, u"Second", 24));
  EXPECT_FALSE(SelectConstraintByTextAndData(&list, u"second", 7));
  EXPECT_EQ(list.GetCurrentConstraint(), 1);
  EXPECT_EQ(GetSelectedConstraintData(&list), 24u);
  // Drops the selection, so that the data has to be found through the displayed text.
  list.SetCurrentConstraint(-1);
  list.SetValue(u"THIRD");
  EXPECT_EQ(GetSelectedConstraintData(&list), 7u);  // found by its text, case ignored
  // Without an item the answer is 0, which a caller cannot tell from a choice whose data is 0.
  EXPECT_EQ(GetSelectedConstraintData(nullptr), 0u);

  IKwXmlNode element(u"Port");
  element.SetAttribute(u"Type", u"7");
  // The flag gives the direction: false reads the attribute into the item, true writes the item to
  // the attribute.
  ExchangeTypeConstraint(&list, &element, false);
  EXPECT_EQ(list.ValueText(), u"third");
  // Two choices carry 24, but the attribute stores the data word and not the index, so either
  // would be written as "24".
  SelectConstraintByData(24, &list);
  ExchangeTypeConstraint(&list, &element, true);
  EXPECT_EQ(std::u16string(element.GetAttribute(u"Type", u"")), u"24");

  // An optional attribute equal to its default is kept without a value, and
  // reads back as the default.
  MemoryGridItem& text = *grid.Categories()[0]->AddChild(3, kGridRowText);
  text.SetValue(u"<none>");
  ExchangeItemAttribute(u"<none>", &text, &element, u"KeyFile", true, true);
  // Looked up as an attribute and not as text, because an attribute without a value and a missing
  // one have to be told apart here.
  const IKwXmlAttribute* attr = static_cast<const IKwXmlNode&>(element).FindAttribute(u"KeyFile");
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(attr->value, nullptr);
  text.SetValue(u"changed");
  ExchangeItemAttribute(u"<none>", &text, &element, u"KeyFile", false, true);
  EXPECT_EQ(text.ValueText(), u"<none>");
  ExchangeItemAttribute(u"<none>", &text, &element, u"KeyFile", false, false);
  EXPECT_EQ(text.ValueText(), u"");  // not optional: the empty attribute as it stands
  // A missing attribute gives the default even when it is not optional, unlike the attribute
  // without a value just above, which read as empty.
  ExchangeItemAttribute(u"fallback", &text, &element, u"Absent", false, false);
  EXPECT_EQ(text.ValueText(), u"fallback");
  text.SetValue(u"id_rsa");
  ExchangeItemAttribute(u"<none>", &text, &element, u"KeyFile", true, true);
  EXPECT_EQ(std::u16string(element.GetAttribute(u"KeyFile", u"")), u"id_rsa");
  ExchangeItemAttribute(u"x", &text, nullptr, u"KeyFile", false, true);
  EXPECT_EQ(text.ValueText(), u"x");  // no element: the default
}

TEST(GridItemCatalogue, ProviderChoicesFromTheEngineTexts) {
  struct Case {
    // Entries in the form "name,type". Those that do not yield both a name and a number are left
    // out of the expected choices.
    std::vector<const char16_t*> providers;
    std::vector<std::pair<const char16_t*, uint32_t>> choices;  // after "*Built-In"
  } cases[] = {
      {{}, {}},
      {{u"Example Provider,24"}, {{u"Example Provider", 24}}},
      {{u"abc,0", u"abc", u",5", u"x, 9", u"y,-3"}, {}},  // no type, no name, no leading digits
      {{u"a,b,12"}, {{u"a,b", 12}}},                       // the name ends at the last ","
      {{u"legacy,24", u"default,24", u"Fips,1x"}, {{u"default", 24}, {u"Fips", 1}, {u"legacy", 24}}},
  };
  // The last case also fixes the order: default, Fips, legacy ignores case, whereas plain
  // character order would put the capital F first. Its "1x" counts as 1, because the digits are
  // read up to the first other character.
  for (const Case& c : cases) {
    MemoryGrid grid;
    MemoryGridItem& item = *grid.AddCategory(5350)->AddChild(5351, kGridRowList);
    // A leftover choice that filling must remove; if it stayed, the count below would be one too
    // high.
    item.AddConstraint(u"stale", 3);
    IKwStringArray providers;
    for (const char16_t* p : c.providers) providers.Add(p);
    FillCryptoProviderItem(&item, providers);
    std::vector<GridConstraint> got = Choices(item);
    ASSERT_EQ(got.size(), c.choices.size() + 1);
    EXPECT_EQ(got[0].text, u"*Built-In");
    EXPECT_EQ(got[0].data, 0u);
    for (size_t i = 0; i < c.choices.size(); ++i) {
      EXPECT_EQ(got[i + 1].text, c.choices[i].first);
      EXPECT_EQ(got[i + 1].data, c.choices[i].second);
    }
    EXPECT_EQ(item.GetCurrentConstraint(), 0);
    EXPECT_EQ(item.ValueText(), u"*Built-In");
  }

  // The initialiser asks the engine: the built-in library first, then the
  // providers that load on this machine.
  Grid options(kOptionsRows);
  std::vector<GridConstraint> rng = Choices(options[kItemRngProvider]);
  // Fatal, since the line for rng[1] needs a second entry. The test therefore requires a machine
  // on which at least one provider loads.
  ASSERT_GE(rng.size(), 2u);
  EXPECT_EQ(rng[0].text, u"*Built-In");
  EXPECT_EQ(rng[1].data, 24u);
  EXPECT_EQ(options[kItemAesProvider].ValueText(), u"*Built-In");
  EXPECT_EQ(options[kItemProxyPassword].GetPasswordMask(), u'*');
  EXPECT_EQ(options[kItemProxyAddress].GetPasswordMask(), 0);
}

TEST(GridItemCatalogue, KeyFileItemsFollowTheMethodsList) {
  // A method counts when one part between commas equals its name, ignoring case. "publickeys" is
  // no match for being longer, and an empty part, as in "hostbased,,publickey", does no harm.
  struct Case {
    const char16_t* methods;
    bool publicKeyInUse;
    bool hostBasedInUse;
  } cases[] = {
      {u"password,PublicKey", true, false},
      {u"publickeys", false, false},
      {u"publickey ,hostbased", false, true},  // blanks are not trimmed
      {u" publickey", false, false},
      {u"hostbased,,publickey", true, true},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.methods, c.methods + std::char_traits<char16_t>::length(c.methods)));
    Grid profile(kProfileRows);
    IKwGridItem& methods = profile[kItemUserAuthMethods];
    IKwGridItem& pub = profile[kItemPublicKeyFile];
    IKwGridItem& host = profile[kItemHostBasedKeyFile];
    pub.SetValue(u"<none>");
    host.SetValue(u"<none>");
    methods.SetValue(c.methods);
    // No item is passed, so the rule must find the methods item in the grid by its id.
    EXPECT_EQ(UpdateDependentItems(&profile.grid, kItemUserAuthMethods, nullptr), 1);
    EXPECT_EQ(pub.IsReadOnly(), !c.publicKeyInUse);
    EXPECT_EQ(host.IsReadOnly(), !c.hostBasedInUse);
    EXPECT_EQ(pub.ValueText(), c.publicKeyInUse ? u"<none>" : u"(Not Used)");
    EXPECT_EQ(host.ValueText(), c.hostBasedInUse ? u"<none>" : u"(Not Used)");
  }

  // A key chosen while the method is in use survives edits that keep the
  // method; a second run with the same methods changes nothing.
  Grid profile(kProfileRows);
  IKwGridItem& methods = profile[kItemUserAuthMethods];
  IKwGridItem& pub = profile[kItemPublicKeyFile];
  // Starts with the method out of use, so the next step has to make the file item editable again
  // before a key is set.
  methods.SetValue(u"password");
  UpdateDependentItems(&profile.grid, kItemUserAuthMethods, &methods);
  methods.SetValue(u"publickey");
  UpdateDependentItems(&profile.grid, kItemUserAuthMethods, &methods);
  pub.SetValue(u"id_rsa");
  methods.SetValue(u"password,publickey");
  UpdateDependentItems(&profile.grid, kItemUserAuthMethods, &methods);
  // Repeated on purpose: a rule that reset the text on each run, and not just when the method
  // comes into use, would lose "id_rsa" here.
  UpdateDependentItems(&profile.grid, kItemUserAuthMethods, &methods);
  EXPECT_EQ(pub.ValueText(), u"id_rsa");
  EXPECT_FALSE(pub.IsReadOnly());
  methods.SetValue(u"password");
  UpdateDependentItems(&profile.grid, kItemUserAuthMethods, &methods);
  EXPECT_EQ(pub.ValueText(), u"(Not Used)");
}

TEST(GridItemCatalogue, ProxyTypeShowsHidesAndEmptiesItsItems) {
  Grid options(kOptionsRows);
  IKwGridItem& type = options[kItemProxyType];
  std::vector<GridConstraint> choices = Choices(type);
  const char* texts[] = {"<none>", "HTTP", "SOCKS 4", "SOCKS 4a", "SOCKS 5", "SOCKS 5 (Username/Password Auth.)"};
  ASSERT_EQ(choices.size(), 6u);
  // The data word equals the position in the list, which lets the cases below name a type by its
  // number.
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(choices[i].text, Text(texts[i]));
    EXPECT_EQ(choices[i].data, i);
  }
  EXPECT_EQ(type.GetCurrentConstraint(), 0);
  EXPECT_EQ(type.ValueText(), u"<none>");

  // The cases share one grid and run in order. Type 5 comes twice so that the login items must
  // also reappear after types 1 and 4 have hidden them.
  struct Case {
    uint32_t type;
    bool serverShown;  // address, port, direct addresses
    bool loginShown;   // user name and password
  } cases[] = {{5, true, true}, {1, true, false}, {4, true, false}, {5, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    // Filled again for each case, since the one before may have emptied them. Otherwise a type
    // that shows the login items would find them blank and fail.
    options[kItemProxyUserName].SetValue(u"user");
    options[kItemProxyPassword].SetValue(u"secret");
    SelectConstraintByData(c.type, &type);
    EXPECT_EQ(UpdateDependentItems(&options.grid, kItemProxyType, &type), 1);
    for (int32_t id : {kItemProxyAddress, kItemProxyPort, kItemProxyDirectAddresses})
      EXPECT_EQ(options[id].IsHidden(), !c.serverShown) << c.type << " " << id;
    for (int32_t id : {kItemProxyUserName, kItemProxyPassword}) {
      EXPECT_EQ(options[id].IsHidden(), !c.loginShown) << c.type << " " << id;
      // Hiding also empties: a user name and password typed for type 5 must not linger unseen
      // after a change to type 4.
      EXPECT_EQ(options[id].ValueText().empty(), !c.loginShown);
    }
  }
  // A data word past the table counts as none.
  type.AddConstraint(u"odd", 9);
  SelectConstraintByData(9, &type);
  UpdateDependentItems(&options.grid, kItemProxyType, &type);
  EXPECT_TRUE(options[kItemProxyAddress].IsHidden());

  // Without the category the rule still counts as run and changes nothing.
  MemoryGrid bare;
  MemoryGridItem& lone = *bare.AddCategory(1)->AddChild(kItemProxyType, kGridRowList);
  EXPECT_EQ(UpdateDependentItems(&bare, kItemProxyType, &lone), 1);
  // An item without a grid still counts as run; the result tells whether the rule had an item, not
  // whether anything changed.
  EXPECT_EQ(UpdateDependentItems(nullptr, kItemProxyType, &lone), 1);
}

TEST(GridItemCatalogue, AutoLoginSwitchEmptiesAndHidesTheTexts) {
  Grid profile(kProfileRows);
  IKwGridItem& enable = profile[kItemAutoLoginEnable];
  IKwGridItem& user = profile[kItemAutoLoginUserSend];
  IKwGridItem& password = profile[kItemAutoLoginPasswordSend];
  EXPECT_EQ(password.GetPasswordMask(), u'*');
  EXPECT_EQ(user.GetPasswordMask(), 0);

  user.SetValue(u"alice");
  password.SetValue(u"pw");
  enable.SetChecked(true);
  // With no item passed, the switch is looked up in the grid, and a checked switch leaves the
  // typed texts in place.
  EXPECT_EQ(UpdateDependentItems(&profile.grid, kItemAutoLoginEnable, nullptr), 1);
  EXPECT_FALSE(profile[kItemAutoLoginUser].IsHidden());
  EXPECT_FALSE(profile[kItemAutoLoginPassword].IsHidden());
  EXPECT_EQ(user.ValueText(), u"alice");

  enable.SetChecked(false);
  // The switch item is passed directly this time; both ways of calling have to lead to the same
  // rule.
  UpdateDependentItems(&profile.grid, kItemAutoLoginEnable, &enable);
  EXPECT_TRUE(profile[kItemAutoLoginUser].IsHidden());
  EXPECT_TRUE(profile[kItemAutoLoginPassword].IsHidden());
  EXPECT_EQ(user.ValueText(), u"");
  EXPECT_EQ(password.ValueText(), u"");
  // Hidden values are emptied again when the switch is cleared once more.
  user.SetValue(u"typed while hidden");
  // The switch was already off, so the rule must empty the texts on each run and not only when the
  // switch changes.
  UpdateDependentItems(&profile.grid, kItemAutoLoginEnable, &enable);
  EXPECT_EQ(user.ValueText(), u"");
  // Checking again does not bring old values back.
  enable.SetChecked(true);
  UpdateDependentItems(&profile.grid, kItemAutoLoginEnable, &enable);
  EXPECT_FALSE(profile[kItemAutoLoginUser].IsHidden());
  EXPECT_EQ(user.ValueText(), u"");
}

TEST(GridItemCatalogue, RulesReportWhetherTheyRan) {
  Grid profile(kProfileRows);
  EXPECT_EQ(UpdateDependentItems(&profile.grid, kItemCiphers, nullptr), 0);       // no rule
  EXPECT_EQ(UpdateDependentItems(&profile.grid, kItemProxyType, nullptr), 0);     // no such item
  EXPECT_EQ(UpdateDependentItems(nullptr, kItemAutoLoginEnable, nullptr), 0);     // nothing to act on
  // The passed item is enough for the rule to run, although without a grid there are no key file
  // items to update.
  EXPECT_EQ(UpdateDependentItems(nullptr, kItemUserAuthMethods, &profile[kItemUserAuthMethods]), 1);

  // Pairs apply last first, so a later pair for the same item loses.
  const GridItemVisibility pairs[] = {{kItemAutoLoginUser, true}, {kItemAutoLoginUser, false}, {1234, true}};
  // Worked from the end: 1234 is not in the grid and is passed over, then false shows the item,
  // then true hides it, so the first pair decides.
  ShowHideGridItems(3, &profile.grid, pairs);
  EXPECT_TRUE(profile[kItemAutoLoginUser].IsHidden());
  // Without a grid the call has to return quietly; there is no result to check.
  ShowHideGridItems(3, nullptr, pairs);
}

TEST(GridItemCatalogue, DefaultAlgorithmListsAreEveryNameInTableOrder) {
  struct Case {
    int32_t id;
    const char* list;
  } cases[] = {
      {kItemUserAuthMethods, "password,keyboard-interactive,publickey,hostbased"},
      {kItemCiphers,
       "aes128-cbc,aes128-ctr,3des-cbc,blowfish-cbc,cast128-cbc,arcfour,aes192-ctr,aes256-ctr,aes192-cbc,aes256-cbc,"
       "rijndael-cbc@lysator.liu.se"},
      {kItemMacs, "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,hmac-ripemd160,hmac-ripemd160@openssh.com"},
      {kItemKeyExchanges,
       "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1"},
      {kItemHostKeyTypes, "ssh-rsa,ssh-dss"},
      {kItemCompression, "none,zlib"},
  };
  for (const Case& c : cases) {
    IKwWideString defaults;
    IKwWideString all;
    // The result is 2 for a known list, whether both strings are wanted or one pointer is null, so
    // it does not count the strings filled.
    ASSERT_EQ(GetDefaultAlgorithmList(c.id, &defaults, &all), 2);
    EXPECT_EQ(std::u16string(defaults.GetString()), Text(c.list));
    // The defaults and the full list are the same text, so no known name is left out of the
    // defaults.
    EXPECT_EQ(std::u16string(all.GetString()), Text(c.list));
    EXPECT_EQ(GetDefaultAlgorithmList(c.id, nullptr, &all), 2);
    EXPECT_EQ(GetDefaultAlgorithmList(c.id, &defaults, nullptr), 2);
  }
  IKwWideString untouched(u"kept");
  // An item that has no algorithm list gives 0 and must leave the outputs alone. One string serves
  // as both, so a write through either pointer would show.
  EXPECT_EQ(GetDefaultAlgorithmList(kItemAutoLoginEnable, &untouched, &untouched), 0);
  EXPECT_EQ(std::u16string(untouched.GetString()), u"kept");
}
