// A methods text as the user types it into an SSH list item (UTF-16 units
// of any value), then a run of clicks in the algorithm-order dialog.
// Properties: the key-file rule gives the same state when it runs again; the
// dialog's rows are every name of the group once, the checked ones in one
// block on top, after every click; its result names only checked rows and
// fills the dialog to the same rows again.
//
// Input: a byte choosing the group, two bytes of text length in units, the
// text, then pairs of bytes (what to click, which row).

#include <string>
#include <vector>

#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/ordered_algorithm_list.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "fuzz/support/wide_input.h"
#include "platform/string_compare.h"

using namespace qvn;

namespace {

constexpr int32_t kListItems[] = {kItemUserAuthMethods, kItemCiphers,      kItemMacs,
                                  kItemKeyExchanges,    kItemHostKeyTypes, kItemCompression};

void CheckRows(const OrderedAlgorithmList& list, const std::u16string& full) {
  size_t names = 0;
  for (size_t start = 0; start <= full.size();) {
    size_t comma = full.find(u',', start);
    if (comma == full.npos) comma = full.size();
    if (comma > start) ++names;
    start = comma + 1;
  }
  FUZZ_CHECK(size_t(list.Count()) == names);
  bool inBlock = true;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const OrderedAlgorithmRow& row = list.Rows()[size_t(i)];
    if (!row.checked) inBlock = false;
    FUZZ_CHECK(!row.checked || inBlock);
    for (int32_t j = 0; j < i; ++j) FUZZ_CHECK(lstrcmpiW(list.Rows()[size_t(j)].name.c_str(), row.name.c_str()) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor in(data, size);
  int32_t id = kListItems[in.TakeByte() % 6];
  std::vector<uint8_t> units = in.TakeBytes(size_t(in.TakeUint16()) * 2);
  IKwWideString text;
  fuzz::AssignUnits(text, units.data(), units.size());

  // The key-file rule on the typed methods.
  MemoryGrid grid;
  MemoryGridItem& ssh = *grid.AddCategory(kItemSsh);
  MemoryGridItem& methods = *ssh.AddChild(kItemUserAuthMethods, kGridRowTextButton);
  MemoryGridItem& publicKey = *ssh.AddChild(kItemPublicKeyFile, kGridRowList);
  MemoryGridItem& hostBased = *ssh.AddChild(kItemHostBasedKeyFile, kGridRowList);
  methods.SetValue(text.GetString());
  FUZZ_CHECK(UpdateDependentItems(&grid, kItemUserAuthMethods, nullptr) == 1);
  bool pub = publicKey.IsReadOnly(), host = hostBased.IsReadOnly();
  std::u16string pubText = publicKey.ValueText();
  UpdateDependentItems(&grid, kItemUserAuthMethods, &methods);
  FUZZ_CHECK(publicKey.IsReadOnly() == pub && hostBased.IsReadOnly() == host && publicKey.ValueText() == pubText);

  // The algorithm-order dialog on the same text.
  IKwWideString defaults, full;
  FUZZ_CHECK(GetDefaultAlgorithmList(id, &defaults, &full) == 2);
  std::u16string fullText(full.GetString(), size_t(full.length));
  OrderedAlgorithmList list;
  list.SetLists(text.GetString(), defaults.GetString(), full.GetString());
  list.FillCurrent();
  CheckRows(list, fullText);
  while (in.remaining() >= 2) {
    uint8_t action = in.TakeByte();
    int32_t row = list.Count() ? in.TakeByte() % list.Count() : 0;
    switch (action % 5) {
      case 0:
        list.SetChecked(row, !list.Rows()[size_t(row)].checked);
        break;
      case 1:
        list.Select(row);
        list.MoveUp();
        break;
      case 2:
        list.Select(row);
        list.MoveDown();
        break;
      case 3:
        list.MoveItem(in.TakeByte() % (list.Count() + 1), row);
        // A free move may break the block; refill as the dialog's list does.
        list.Fill(list.Result().c_str());
        break;
      default:
        list.ResetToDefaults();
        break;
    }
    CheckRows(list, fullText);
  }
  std::u16string result = list.Result();
  std::vector<OrderedAlgorithmRow> rows = list.Rows();
  list.Fill(result.c_str());
  FUZZ_CHECK(list.Rows().size() == rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(list.Rows()[i].name == rows[i].name && list.Rows()[i].checked == rows[i].checked);
  }
  return 0;
}
