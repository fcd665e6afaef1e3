/*
 * Finds a menu by scanning the listed blocks in order, so a new block is searched only once
 * kMenuBlocks names it.
 */
#include "res/menu_table.h"

namespace qvn {
namespace {

const MenuBlock* const kMenuBlocks[] = {&kUiControlMenus};

}  // namespace

const MenuResource* FindMenuResource(uint32_t id) {
  for (const MenuBlock* block : kMenuBlocks) {
    for (size_t i = 0; i < block->count; ++i) {
      if (block->menus[i].id == id) return &block->menus[i];
    }
  }
  return nullptr;
}

}  // namespace qvn
