#include "app/model/profile_grid.h"

#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"

namespace qvn {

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

void BuildProfileMemoryGrid(MemoryGrid& grid, const std::vector<std::u16string>& localAddresses) {
  BuildMemoryGrid(grid, kProfileGridRows, 31, InitPropertyGridItem);
  FillBindAddressChoices(grid, localAddresses);
  for (int32_t id : kProfileGridExpanded) {
    if (IKwGridItem* category = grid.FindItem(id)) category->SetExpanded(true);
  }
}

}  // namespace qvn
