/*
 * Holds the rules for particular grid items, chosen by item id. InitPropertyGridItem gives a new
 * item its choices or password mask, and UpdateDependentItems later adjusts other items to the
 * value of the one they depend on. Those rules work by hiding items, making them read-only or
 * replacing their text, and they look items up in the grid, tolerating missing ones. Default
 * algorithm lists come from a table that links item ids to algorithm groups.
 */
#include "app/model/grid_item_catalogue.h"

#include <string_view>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_ids.h"
#include "platform/string_compare.h"
#include "platform/wide_to_int.h"
#include "res/string_table.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

struct ProxyTypeChoice {
  const char16_t* text;
  uint32_t data;
};

constexpr ProxyTypeChoice kProxyTypes[] = {
    {u"<none>", 0}, {u"HTTP", 1},   {u"SOCKS 4", 2}, {u"SOCKS 4a", 3},
    {u"SOCKS 5", 4}, {u"SOCKS 5 (Username/Password Auth.)", 5},
};
// The one type that shows the user name and password. It is also the highest valid data word:
// larger ones are treated as no proxy, so a new type needs this limit and the rule below
// revisited.
constexpr uint32_t kProxyWithLogin = 5;

struct AlgorithmListRow {
  int32_t id;
  int group;
  int count;
};

constexpr AlgorithmListRow kAlgorithmLists[] = {
    {kItemUserAuthMethods, kAlgorithmGroupUserAuth, 5}, {kItemCiphers, kAlgorithmGroupCipher, 11},
    {kItemMacs, kAlgorithmGroupMac, 7},                 {kItemKeyExchanges, kAlgorithmGroupKeyExchange, 3},
    {kItemHostKeyTypes, kAlgorithmGroupHostKey, 2},     {kItemCompression, kAlgorithmGroupCompression, 2},
};

// True when method is one whole entry of the comma list.
bool ListHasMethod(std::u16string_view list, std::u16string_view method) {
  size_t start = 0;
  // In "password,publickey" the comma is at 8, so the second entry starts at 9. Start may equal
  // the size, which covers an empty list or a trailing comma. Entries are not trimmed, so a blank
  // after a comma prevents a match.
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    std::u16string_view entry = list.substr(start, comma == std::u16string_view::npos ? list.npos : comma - start);
    if (entry.size() == method.size() &&
        lstrcmpiW(std::u16string(entry).c_str(), std::u16string(method).c_str()) == 0)
      return true;
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

void FillProviders(IKwGridItem* item, int32_t (*enumerate)(IKwStringArray&)) {
  IKwStringArray providers;
  enumerate(providers);
  FillCryptoProviderItem(item, providers);
}

// Type 0 hides all five items, types 1 to 4 show the address, port and direct addresses, and type
// 5 shows the login items as well.
void ApplyProxyTypeRule(IKwGrid* grid, IKwGridItem* typeItem) {
  IKwGridItem* category = grid ? grid->FindItem(kItemProxyServer) : nullptr;
  if (!category) return;
  uint32_t type = GetSelectedConstraintData(typeItem);
  bool none = type == 0 || type > kProxyWithLogin;
  bool login = type == kProxyWithLogin;
  for (int32_t id : {kItemProxyAddress, kItemProxyPort, kItemProxyDirectAddresses}) {
    if (IKwGridItem* item = category->FindChild(id)) item->SetHidden(none);
  }
  for (int32_t id : {kItemProxyUserName, kItemProxyPassword}) {
    IKwGridItem* item = category->FindChild(id);
    if (!item) continue;
    item->SetHidden(!login);
    // Hiding alone would keep the old login in the item, so it is emptied too. Switching from type
    // 5 to 4 and back therefore loses the user name and password.
    if (!login) item->SetValue(u"");
  }
}

void ApplyAutoLoginRule(IKwGrid* grid, IKwGridItem* enable) {
  bool hide = !enable->IsChecked();
  if (hide && grid) {
    // The two send texts are emptied when auto login is off, while the items hidden below keep
    // their values.
    for (int32_t id : {kItemAutoLoginUserSend, kItemAutoLoginPasswordSend}) {
      if (IKwGridItem* send = grid->FindItem(id)) send->SetValue(u"");
    }
  }
  const GridItemVisibility pairs[] = {{kItemAutoLoginUser, hide}, {kItemAutoLoginPassword, hide}};
  ShowHideGridItems(2, grid, pairs);
}

}  // namespace

// Gives the empty text for an unknown id, so callers can pass the result on without a null test.
const char16_t* GridText(uint32_t id) {
  const char16_t* text = FindStringResource(id);
  return text ? text : u"";
}

// Has the signature of GridItemCallback, which may be called with no item for rows that build
// nothing.
void InitPropertyGridItem(IKwGridItem* item, int32_t id) {
  if (!item) return;
  switch (id) {
    case kItemRngProvider:
      FillProviders(item, IKwCryptoEngine::EnumRngProviders);
      break;
    case kItemAesProvider:
      FillProviders(item, IKwCryptoEngine::EnumAesProviders);
      break;
    case kItemSha1Provider:
      FillProviders(item, IKwCryptoEngine::EnumSha1Providers);
      break;
    case kItemProxyType:
      for (const ProxyTypeChoice& c : kProxyTypes) item->AddConstraint(c.text, c.data);
      SelectConstraintByData(0, item);
      break;
    case kItemProxyPassword:
    case kItemAutoLoginPasswordSend:
      item->SetPasswordMask(u'*');
      break;
    default:
      break;
  }
}

// Returns 1 when the id has a rule and 0 when it has none or the item cannot be found. A caller
// that knows only the id may pass no item.
int UpdateDependentItems(IKwGrid* grid, int32_t id, IKwGridItem* item) {
  if (!item && grid) item = grid->FindItem(id);
  if (!item) return 0;
  switch (id) {
    case kItemUserAuthMethods:
      UpdateKeyFileItemForMethod(item, grid ? grid->FindItem(kItemPublicKeyFile) : nullptr, u"publickey");
      UpdateKeyFileItemForMethod(item, grid ? grid->FindItem(kItemHostBasedKeyFile) : nullptr, u"hostbased");
      return 1;
    case kItemProxyType:
      ApplyProxyTypeRule(grid, item);
      return 1;
    case kItemAutoLoginEnable:
      ApplyAutoLoginRule(grid, item);
      return 1;
    default:
      return 0;
  }
}

void ShowHideGridItems(int32_t count, IKwGrid* grid, const GridItemVisibility* pairs) {
  if (!grid || !pairs) return;
  // Runs from the last pair to the first, so if an id occurs twice the earlier pair decides.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (IKwGridItem* item = grid->FindItem(pairs[i].id)) item->SetHidden(pairs[i].hidden);
  }
}

void UpdateKeyFileItemForMethod(IKwGridItem* methods, IKwGridItem* keyFile, const char16_t* method) {
  if (!methods || !keyFile || !method) return;
  bool inUse = ListHasMethod(methods->ValueText(), method);
  // The read-only flag doubles as the record of whether the method was in use. When that has not
  // changed, nothing is touched, so editing other methods in the list keeps the chosen key file.
  // Only a real change replaces the value, with the "none" or the "not used" text.
  if (keyFile->IsReadOnly() == !inUse) return;
  const char16_t* value = GridText(inUse ? kTextNone : kTextNotUsed);
  keyFile->SetReadOnly(!inUse);
  keyFile->SetValue(value);
}

// Each provider text is split at its last comma, so the name may contain commas: "Card, blue,24"
// becomes the choice "Card, blue" with data 24. Texts without a name or a positive number are
// skipped, as 0 belongs to the built-in choice. The caller's array is left sorted.
void FillCryptoProviderItem(IKwGridItem* item, IKwStringArray& providers) {
  if (!item) return;
  SortStringArray(providers, CompareStrings);
  item->RemoveAllConstraints();
  item->AddConstraint(GridText(kTextBuiltIn), 0);
  for (int32_t i = 0; i < providers.count; ++i) {
    std::u16string_view text = providers[i] ? providers[i] : u"";
    size_t comma = text.rfind(u',');
    if (comma == std::u16string_view::npos || comma == 0) continue;
    std::u16string typeText(text.substr(comma + 1));
    // Leading digits only: no blanks or signs before them.
    if (typeText.empty() || typeText[0] < u'0' || typeText[0] > u'9') continue;
    int32_t type = _wtoi(typeText.c_str());
    if (type <= 0) continue;
    item->AddConstraint(std::u16string(text.substr(0, comma)).c_str(), uint32_t(type));
  }
  // The built-in choice was added first, so index 0 exists even when no provider was usable.
  item->SetCurrentConstraint(0);
  item->SetValue(item->GetConstraint(0).text.c_str());
}

// Returns 2 when the item has a list. For other ids it returns 0 and leaves both outputs as they
// were. Either output may be null if it is not wanted.
int GetDefaultAlgorithmList(int32_t id, IKwWideString* defaultText, IKwWideString* fullText) {
  for (const AlgorithmListRow& row : kAlgorithmLists) {
    if (row.id != id) continue;
    IKwWideString defaults;
    IKwWideString all;
    BuildAlgorithmListTexts(row.group, row.count, defaults, all);
    if (defaultText) defaultText->CopyFrom(defaults);
    if (fullText) fullText->CopyFrom(all);
    return 2;
  }
  return 0;
}

}  // namespace qvn
