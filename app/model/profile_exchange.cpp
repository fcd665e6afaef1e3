/*
 * Moves settings between the profile's XML elements and the grid items, with one function per
 * group of settings and a save flag that picks the direction. ExchangeProfileSettings walks the
 * tree from the root down, gets each child element through ExchangeChild and hands it to the
 * function for that group. A null element is allowed throughout: loading then shows defaults and
 * saving skips the group. Grid items may be absent too, so the functions test for them before use.
 * Once a load has set the values, the visibility of the items that depend on the check boxes is
 * brought up to date.
 */
#include "app/model/profile_exchange.h"

#include <string>
#include <string_view>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/profile_grid.h"
#include "app/model/text_convert.h"
#include "foundation/gateway_address.h"
#include "platform/string_compare.h"
#include "platform/wide_to_int.h"
#include "ssh/settings/session_profile_reader.h"
#include "ssh/settings/stored_password.h"

namespace qvn {

namespace {

constexpr int32_t kDefaultSshPort = 22;

// Gives an empty string for a null element as well as for a missing attribute, so callers can read
// the first character without a null test. They cannot tell a missing attribute from an empty one.
const char16_t* Attribute(const IKwXmlNode* element, const char16_t* name) {
  const char16_t* text = element ? element->GetAttribute(name, nullptr) : nullptr;
  return text ? text : u"";
}

// BindIP, shown the way the session reads it: no address or one the reader
// refuses is 127.0.0.1, the address 0 is "(Any available IP)", any other
// address as it is written.
void ExchangeBindAddress(IKwXmlNode* local, IKwGridItem* item, bool save) {
  if (!item) return;
  if (save) {
    if (!local) return;
    IKwWideString text;
    item->GetValue(text);
    text.Trim();
    // The label is for display only, so it is turned back into the numeric form before it is
    // stored; the comparison ignores case. Anything else is stored as typed, apart from the
    // trimmed blanks.
    if (lstrcmpiW(text.GetString(), kAnyAddressText) == 0) text.Reassign(u"0.0.0.0");
    local->SetAttribute(u"BindIP", text.GetString());
    return;
  }
  const char16_t* stored = Attribute(local, u"BindIP");
  uint32_t address = 0;
  const char16_t* shown = kLoopbackAddressText;
  if (ParseBindAddress(stored, &address)) shown = address == 0 ? kAnyAddressText : stored;
  item->SetValue(shown);
  // Finds the choice whose text equals the shown one, so that the list's selection agrees with the
  // item. It stays -1 when none matches, for example for a stored address that is not among this
  // machine's choices.
  int32_t current = -1;
  for (int32_t i = 0, n = item->GetConstraintCount(); i < n && current < 0; ++i) {
    if (lstrcmpiW(item->GetConstraint(i).text.c_str(), shown) == 0) current = i;
  }
  item->SetCurrentConstraint(current);
}

// The gateway address: the port goes to its own item and comes back where
// the address parser finds it, so a user:password@ and a /path stay whole.
void ExchangeAddress(IKwXmlNode* remote, IKwGrid& grid, bool save) {
  IKwGridItem* addressItem = grid.FindItem(kItemGatewayAddress);
  IKwGridItem* portItem = grid.FindItem(kItemGatewayPort);
  if (save) {
    if (!remote || !addressItem) return;
    IKwWideString text;
    addressItem->GetValue(text);
    std::u16string address(text.GetString(), size_t(text.length));
    // Without a port item the default port is assumed, and a negative number leaves the address
    // without an added port.
    int32_t port = portItem ? portItem->GetNumber() : kDefaultSshPort;
    // The port goes in at portEnd, which has to be a usable offset even when no port is present.
    // With "gw" in the address item, port 2222 stores "gw:2222" and port 22 stores just "gw".
    IKwGatewayPortPlace place = LocateGatewayPort(address.c_str());
    // A text that carries a port of its own needs the port written out, or
    // the session would read that one instead.
    if (port >= 0 && (port != kDefaultSshPort || place.present))
      address.insert(size_t(place.portEnd), u":" + FormatInt("%d", port));
    remote->SetAttribute(u"Address", address.c_str());
    return;
  }
  std::u16string address = Attribute(remote, u"Address");
  IKwGatewayPortPlace place = LocateGatewayPort(address.c_str());
  int32_t port = 0;
  if (place.present) {
    // The digits are read before the erase, because the offsets refer to the full text. "gw:2222"
    // gives port 2222, and removing the part from the colon to portEnd leaves "gw".
    port = _wtoi(address.substr(size_t(place.portBegin), size_t(place.portEnd - place.portBegin)).c_str());
    address.erase(size_t(place.colon), size_t(place.portEnd - place.colon));
  }
  if (addressItem) addressItem->SetValue(address.c_str());
  // No port, a zero or digits that do not convert all arrive here as 0 and show as 22.
  if (portItem) portItem->SetNumber(port > 0 ? port : kDefaultSshPort);
}

// Loading replaces an empty or missing list with the defaults for this item id, so the user sees
// real names instead of a blank. Saving writes the shown text as it is, which means that defaults
// once shown are stored as an explicit list.
void ExchangeMethods(IKwXmlNode* element, IKwGridItem* item, int32_t id, bool save) {
  if (!item) return;
  if (save) {
    if (!element) return;
    IKwWideString text;
    item->GetValue(text);
    element->SetAttribute(u"Methods", text.GetString());
    return;
  }
  const char16_t* text = Attribute(element, u"Methods");
  if (text[0]) {
    item->SetValue(text);
    return;
  }
  IKwWideString defaults;
  GetDefaultAlgorithmList(id, &defaults, nullptr);
  item->SetValue(defaults.GetString());
}

// The check box has no attribute of its own: an idle time of 0 means off. A stored 300 loads as
// checked with 300 in the number item; unchecking and saving stores 0, so the 300 is not kept in
// the file.
void ExchangeKeepAlive(IKwXmlNode* ssh, IKwGrid& grid, bool save) {
  IKwGridItem* enable = grid.FindItem(kItemKeepAliveEnable);
  IKwGridItem* idle = grid.FindItem(kItemKeepAliveIdleTime);
  if (save) {
    if (!ssh) return;
    bool on = enable && enable->IsChecked();
    ssh->SetIntAttribute(u"KeepAliveIdleTime", on && idle ? idle->GetNumber() : 0);
    return;
  }
  int32_t seconds = ssh ? ssh->GetIntAttribute(u"KeepAliveIdleTime", 0) : 0;
  if (enable) enable->SetChecked(seconds > 0);
  if (idle) idle->SetNumber(seconds);
}

}  // namespace

void ExchangeSshSettings(IKwXmlNode* ssh, IKwGrid& grid, bool save) {
  IKwXmlNode* userAuth = ExchangeChild(ssh, u"UserAuth", save);
  ExchangeMethods(userAuth, grid.FindItem(kItemUserAuthMethods), kItemUserAuthMethods, save);
  const struct {
    int32_t id;
    const char16_t* attribute;
  } keyFiles[] = {{kItemPublicKeyFile, u"KeyFile_publickey"}, {kItemHostBasedKeyFile, u"KeyFile_hostbased"}};
  for (const auto& k : keyFiles) {
    IKwGridItem* item = grid.FindItem(k.id);
    if (!item) continue;
    // The text that stands for "no file" depends on whether the item is read only, so it is chosen
    // per item. The same text goes to the exchange in both directions.
    const char16_t* defaultText = GridText(item->IsReadOnly() ? kTextNotUsed : kTextNone);
    ExchangeItemAttribute(defaultText, item, userAuth, k.attribute, save, true);
  }
  const struct {
    const char16_t* element;
    int32_t id;
  } lists[] = {{u"Cipher", kItemCiphers},
               {u"MAC", kItemMacs},
               {u"KeyExchange", kItemKeyExchanges},
               {u"HostKeyType", kItemHostKeyTypes},
               {u"Compression", kItemCompression}};
  // Each algorithm list sits in its own child of the SSH element, and the item id also selects
  // which default list is shown.
  for (const auto& l : lists) ExchangeMethods(ExchangeChild(ssh, l.element, save), grid.FindItem(l.id), l.id, save);
}

void ExchangeAutoLogin(IKwXmlNode* autoLogin, IKwGrid& grid, bool save) {
  IKwGridItem* userItem = grid.FindItem(kItemAutoLoginUserSend);
  IKwGridItem* passwordItem = grid.FindItem(kItemAutoLoginPasswordSend);
  IKwWideString user;
  IKwWideString password;  // wiped when freed
  if (save) {
    if (!autoLogin) return;
    if (userItem) userItem->GetValue(user);
    if (passwordItem) passwordItem->GetValue(password);
    // The enable check box is not consulted when saving: what is stored depends on the two texts
    // alone. One of them is enough to have both elements written, so a user ID without a password
    // still gets a Password element.
    if (user.IsEmpty() && password.IsEmpty()) {
      autoLogin->DeleteChildren();
      return;
    }
    ExchangeChild(autoLogin, u"UserID", true)->SetAttribute(u"Send", user.GetString());
    IKwWideString stored;
    // The password is stored only in its encoded form, and loading passes it through the matching
    // decoder before it reaches the grid.
    EncodeStoredPassword(password.GetString(), stored);
    ExchangeChild(autoLogin, u"Password", true)->SetAttribute(u"Send", stored.GetString());
    return;
  }
  user.Reassign(Attribute(ExchangeChild(autoLogin, u"UserID", false), u"Send"));
  DecodeStoredPassword(Attribute(ExchangeChild(autoLogin, u"Password", false), u"Send"), password);
  if (userItem) userItem->SetValue(user.GetString());
  if (passwordItem) passwordItem->SetValue(password.GetString());
  // The box is derived from the loaded texts, so a user ID alone is enough to check it.
  if (IKwGridItem* enable = grid.FindItem(kItemAutoLoginEnable)) enable->SetChecked(!user.IsEmpty() || !password.IsEmpty());
}

IKwXmlNode* ExchangeProfileSettings(IKwGrid& grid, IKwXmlNode* root, bool save) {
  IKwXmlNode* local = ExchangeChild(root, u"Local", save);
  ExchangeBindAddress(local, grid.FindItem(kItemBindAddress), save);

  IKwXmlNode* portMap = ExchangeChild(local, u"PortMap", save);
  if (IKwGridItem* preset = grid.FindItem(kItemUseServerPresetPorts)) {
    if (save) {
      if (portMap) portMap->SetBoolAttribute(u"UseServerPresetPorts", preset->IsChecked());
    } else {
      // The session's rule wherever the element exists (absent or empty is
      // on); only a new profile, which has none, starts with it off.
      preset->SetChecked(portMap && portMap->GetBoolAttribute(u"UseServerPresetPorts", true));
    }
  }

  IKwXmlNode* remote = ExchangeChild(root, u"Remote", save);
  ExchangeAddress(remote, grid, save);
  IKwXmlNode* ssh = ExchangeChild(remote, u"SSH", save);
  ExchangeSshSettings(ssh, grid, save);
  ExchangeKeepAlive(ssh, grid, save);
  ExchangeAutoLogin(ExchangeChild(remote, u"AutoLogin", save), grid, save);

  // This has to follow the exchanges above, since both updates depend on check boxes that
  // ExchangeKeepAlive and ExchangeAutoLogin have just set. Run earlier, they would act on the
  // previous state.
  if (!save) {
    UpdateDependentItems(&grid, kItemAutoLoginEnable, nullptr);
    IKwGridItem* enable = grid.FindItem(kItemKeepAliveEnable);
    if (IKwGridItem* idle = grid.FindItem(kItemKeepAliveIdleTime)) idle->SetHidden(!enable || !enable->IsChecked());
  }
  // The port list is not part of the grid, so the element is handed back for the caller to read or
  // fill.
  return portMap;
}

}  // namespace qvn
