/*
 * Moves the proxy and cryptographic engine values between the grid and the XML elements, the save
 * flag giving the direction. ExchangeOptions pairs each element with its grid category, and the
 * two group functions then look up their items below that category. A null element on loading is
 * still passed down, so that the items fall back to defaults instead of keeping what another
 * folder's file put there. No file is read or written here; the caller owns the document and the
 * grid.
 */
#include "app/model/options_exchange.h"

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "foundation/wide_string.h"
#include "ssh/settings/stored_password.h"

namespace qvn {

// The exchange functions look for the proxy and engine items as children of their category rows,
// so a row moved under another category would no longer be loaded or saved. The size 16 is
// repeated in the header's declaration and in kOptionsGridRowCount and has to change with the
// table.
const GridRow kOptionsGridRows[16] = {
    {kGridRowCategory, kItemApplication},
    {kGridRowTextButton, kItemHomeFolder},
    {kGridRowCategory, kItemProxyServer},
    {kGridRowList, kItemProxyType},
    {kGridRowText, kItemProxyAddress},
    {kGridRowNumber, kItemProxyPort},
    {kGridRowText, kItemProxyUserName},
    {kGridRowText, kItemProxyPassword},
    {kGridRowText, kItemProxyDirectAddresses},
    {kGridRowClimb, 1},
    {kGridRowCategory, kItemCryptoEngine},
    {kGridRowList, kItemRngProvider},
    {kGridRowList, kItemAesProvider},
    {kGridRowList, kItemSha1Provider},
    {kGridRowCheckBox, kItemSilentFallback},
    {kGridRowClimb, 1},
};

namespace {

void ExchangePassword(IKwGridItem* item, IKwXmlNode* element, bool save) {
  if (!item) return;
  IKwWideString text;
  if (save) {
    if (!element) return;
    IKwWideString password;
    item->GetValue(password);
    EncodeStoredPassword(password.GetString(), text);
    element->SetAttribute(u"Password", text.GetString());
    return;
  }
  // The item is set even without an element, so a password shown for another folder does not stay
  // in the grid.
  DecodeStoredPassword(element ? element->GetAttribute(u"Password", nullptr) : nullptr, text);
  item->SetValue(text.GetString());
}

}  // namespace

void ExchangeProxyOptions(IKwXmlNode* element, IKwGridItem* category, bool save) {
  if (!category) return;
  IKwGridItem* type = category->FindChild(kItemProxyType);
  IKwGridItem* address = category->FindChild(kItemProxyAddress);
  IKwGridItem* port = category->FindChild(kItemProxyPort);
  // This has to come before the type is stored, because it changes the selection in the grid
  // itself. With a proxy type chosen, an address typed and port 0, the type becomes 0, while the
  // address and the other texts are still exchanged below.
  if (save && GetSelectedConstraintData(type) != 0 &&
      ((address && address->ValueText().empty()) || (port && port->GetNumber() < 1))) {
    // An incomplete proxy is stored as none.
    SelectConstraintByData(0, type);
  }
  // In this order, so that a new element's attributes read Type, Address,
  // Port, UserName, Password, DirectConnection.
  ExchangeTypeConstraint(type, element, save);
  ExchangeItemAttribute(u"", address, element, u"Address", save, false);
  if (port) {
    if (!save) {
      port->SetNumber(element ? element->GetIntAttribute(u"Port", 0) : 0);
    } else if (element) {
      element->SetIntAttribute(u"Port", port->GetNumber());
    }
  }
  ExchangeItemAttribute(u"", category->FindChild(kItemProxyUserName), element, u"UserName", save, false);
  ExchangePassword(category->FindChild(kItemProxyPassword), element, save);
  ExchangeItemAttribute(u"", category->FindChild(kItemProxyDirectAddresses), element, u"DirectConnection", save,
                        false);
}

void ExchangeCryptoProviderItem(IKwGridItem* item, IKwXmlNode* element, bool save) {
  if (!item) return;
  if (save) {
    if (!element) return;
    uint32_t type = GetSelectedConstraintData(item);
    // The name stays empty for type 0, so the text the grid shows for the built-in engine does not
    // get into the file.
    IKwWideString name;
    if (type != 0) item->GetValue(name);
    element->SetAttribute(u"Name", name.GetString());
    element->SetIntAttribute(u"Type", static_cast<int32_t>(type));
    return;
  }
  // What the grid showed before (another folder's file) never survives a
  // load: without a stored provider that this machine offers, the built-in
  // engine is shown.
  SelectConstraintByData(0, item);
  if (!element) return;
  const char16_t* name = element->GetAttribute(u"Name", nullptr);
  int32_t type = element->GetIntAttribute(u"Type", 0);
  // Both parts are needed: a name with type 0, or a type without a name, leaves the choice made
  // above.
  if (name && name[0] && type != 0) SelectConstraintByTextAndData(item, name, static_cast<uint32_t>(type));
}

void ExchangeCryptoEngineOptions(IKwXmlNode* element, bool save, IKwGridItem* category) {
  if (!category) return;
  if (IKwGridItem* fallback = category->FindChild(kItemSilentFallback)) {
    if (!save) {
      fallback->SetChecked(element && element->GetBoolAttribute(u"SilentFallback", false));
    } else if (element) {
      element->SetBoolAttribute(u"SilentFallback", fallback->IsChecked());
    }
  }
  const struct {
    int32_t id;
    const char16_t* name;
  } providers[] = {{kItemRngProvider, u"RNG"}, {kItemAesProvider, u"AES"}, {kItemSha1Provider, u"SHA1"}};
  // A null element goes through this loop too, so loading resets all three providers.
  for (const auto& p : providers)
    ExchangeCryptoProviderItem(category->FindChild(p.id), ExchangeChild(element, p.name, save), save);
}

void ExchangeOptions(IKwXmlNode* root, IKwGrid& grid, bool save) {
  ExchangeProxyOptions(ExchangeChild(root, u"ProxyServer", save), grid.FindItem(kItemProxyServer), save);
  ExchangeCryptoEngineOptions(ExchangeChild(root, u"CryptographicEngine", save), save, grid.FindItem(kItemCryptoEngine));
}

}  // namespace qvn
