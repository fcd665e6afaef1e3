/*
 * Holds the table that lays out the profile editor's grid and fills the choices of the items whose
 * lists depend on the machine. BuildProfileMemoryGrid turns the table into items first, then adds
 * the bind addresses and opens the categories, because both of those steps look items up by id.
 * The fill functions can be called again later, as they clear the old choices before adding new
 * ones.
 */
#include "app/model/profile_grid.h"

#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "foundation/key_file_list.h"
#include "foundation/local_ip_list.h"
#include "foundation/string_array.h"

namespace qvn {

// Order matters, since a category takes in the rows after it until a climb row or a new top
// category. In a climb row the second value is a number of levels, not an item id: the first climb
// of 1 leaves the key files so that the ciphers sit under SSH, and the climb of 2 leaves both
// keep-alive and the remote options. A row added or removed changes the size given here, in the
// header and in the call that builds the grid.
const GridRow kProfileGridRows[31] = {
    {kGridRowCategory, kItemLocalAccessPoint},
    {kGridRowEditableList, kItemBindAddress},
    {kGridRowSubCategory, kItemLocalOptions},
    {kGridRowCheckBox, kItemUseServerPresetPorts},
    {kGridRowCategory, kItemRemoteGateway},
    {kGridRowText, kItemGatewayAddress},
    {kGridRowNumber, kItemGatewayPort},
    {kGridRowSubCategory, kItemSsh},
    {kGridRowTextButton, kItemUserAuthMethods},
    {kGridRowSubCategory, kItemKeyFiles},
    {kGridRowList, kItemPublicKeyFile},
    {kGridRowList, kItemHostBasedKeyFile},
    {kGridRowClimb, 1},
    {kGridRowTextButton, kItemCiphers},
    {kGridRowTextButton, kItemMacs},
    {kGridRowTextButton, kItemKeyExchanges},
    {kGridRowTextButton, kItemHostKeyTypes},
    {kGridRowTextButton, kItemCompression},
    {kGridRowClimb, 1},
    {kGridRowSubCategory, kItemRemoteOptions},
    {kGridRowSubCategory, kItemKeepAlive},
    {kGridRowCheckBox, kItemKeepAliveEnable},
    {kGridRowNumber, kItemKeepAliveIdleTime},
    {kGridRowClimb, 2},
    {kGridRowSubCategory, kItemAutoLogin},
    {kGridRowCheckBox, kItemAutoLoginEnable},
    {kGridRowSubCategory, kItemAutoLoginUser},
    {kGridRowText, kItemAutoLoginUserSend},
    {kGridRowClimb, 1},
    {kGridRowSubCategory, kItemAutoLoginPassword},
    {kGridRowText, kItemAutoLoginPasswordSend},
};

// The key files category is the one category of the table not listed here.
const int32_t kProfileGridExpanded[9] = {
    kItemLocalAccessPoint, kItemLocalOptions, kItemRemoteGateway, kItemSsh,          kItemRemoteOptions,
    kItemKeepAlive,        kItemAutoLogin,    kItemAutoLoginUser, kItemAutoLoginPassword,
};

void FillBindAddressChoices(IKwGrid& grid, const std::vector<std::u16string>& localAddresses) {
  IKwGridItem* item = grid.FindItem(kItemBindAddress);
  if (!item) return;
  item->RemoveAllConstraints();
  for (const std::u16string& address : localAddresses) item->AddConstraint(address.c_str(), 0);
  item->AddConstraint(kAnyAddressText, 0);
}

std::vector<std::u16string> LocalBindAddressTexts() {
  // The texts are copied into the vector because the list is gone once the function returns.
  IKwStringArray list;
  ListLocalIpAddresses(list);
  return std::vector<std::u16string>(list.items, list.items + list.count);
}

void FillKeyFileItem(IKwGridItem* item, const char16_t* keyFolder) {
  if (!item) return;
  IKwStringArray names;
  if (keyFolder && keyFolder[0]) ListKeyFiles(names, keyFolder);
  SortStringArray(names, CompareStringsNoCase);
  item->RemoveAllConstraints();
  item->AddConstraint(GridText(kTextNone), 0);
  for (int32_t i = 0; i < names.count; ++i) item->AddConstraint(names[i], 0);
}

void BuildProfileMemoryGrid(MemoryGrid& grid, const std::vector<std::u16string>& localAddresses) {
  BuildMemoryGrid(grid, kProfileGridRows, 31, InitPropertyGridItem);
  FillBindAddressChoices(grid, localAddresses);
  for (int32_t id : kProfileGridExpanded) {
    if (IKwGridItem* category = grid.FindItem(id)) category->SetExpanded(true);
  }
}

}  // namespace qvn
