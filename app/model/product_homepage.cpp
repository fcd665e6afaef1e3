/*
 * Asks the user's registry store first and falls back to the built-in address when the read fails
 * or gives empty text.
 */
#include "app/model/product_homepage.h"

#include "foundation/home_folder_setting.h"
#include "platform/registry_store.h"

namespace qvn {

std::u16string GetProductHomepage(const UserFolders& folders) {
  std::u16string address;
  if (RegistryStore::ForUser(folders).ReadString(kAppRegistryKey, kProductHomepageValue, address) &&
      !address.empty())
    return address;
  return kDefaultProductHomepage;
}

}  // namespace qvn
