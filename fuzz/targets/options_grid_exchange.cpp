// An options file "options.inx" of any content, shown in the Options
// dialog's grid and saved from it: the save succeeds and keeps the Login
// Agent switch as the program reads it; the saved file reads back as the
// tree it was written from (loaded and written again it gives its own
// bytes), so a damaged file cannot move the root out of reach of the next
// start; the proxy that the program reads
// from the saved file is the one the grid shows (or none when it is
// incomplete); and after a second round (an
// incomplete proxy loses its login when it is shown as none) showing and
// saving again changes nothing the dialog writes.

#include <fstream>
#include <string>
#include <vector>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/options_editor.h"
#include "app/model/options_exchange.h"
#include "foundation/app_settings.h"
#include "foundation/byte_string.h"
#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/saved_xml.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "ssh/settings/app_options.h"

using namespace qvn;

namespace {

void WriteAll(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct Attribute {
  std::u16string name, value;
  bool hasValue;
  bool operator==(const Attribute&) const = default;
};

void AppendAttributes(const IKwXmlNode* element, std::vector<Attribute>& out) {
  for (const IKwXmlAttribute* a = element ? element->firstAttribute : nullptr; a; a = a->next)
    out.push_back({a->name, a->value ? a->value : u"", a->value != nullptr});
}

// What the file says: the attributes of the elements the dialog writes, and
// whether the program reads the Login Agent as on.
struct OptionsSeen {
  std::vector<Attribute> own;
  bool loginAgent = true;
  bool hasRoot = false;
  bool operator==(const OptionsSeen&) const = default;
};

OptionsSeen Read(const std::string& path) {
  OptionsSeen seen;
  IKwXmlNode* doc = nullptr;
  LoadXmlFile(doc, WidePath(path).c_str());
  IKwXmlNode* root = doc ? IKwXmlNode::FindPath(doc, u"QuorvaneOptions", nullptr, false) : nullptr;
  seen.hasRoot = root != nullptr;
  if (root) {
    seen.loginAgent = root->GetBoolAttribute(u"LoginAgent", true);
    for (const char16_t* own : {u"ProxyServer", u"CryptographicEngine", u"CryptographicEngine/RNG",
                                u"CryptographicEngine/AES", u"CryptographicEngine/SHA1"})
      AppendAttributes(IKwXmlNode::FindPath(nullptr, own, root, false), seen.own);
  }
  FreeXmlDocument(doc);
  return seen;
}

std::string Ansi(const std::u16string& text) {
  IKwByteString bytes;
  bytes.AppendWideString(text.c_str(), CP_ACP);
  return std::string(bytes.GetString(), static_cast<size_t>(bytes.length));
}

// The dialog's grid, built once: loading sets every item, so one grid serves
// every round (building it asks the machine for its providers, which is
// slow).
MemoryGrid& Grid() {
  static MemoryGrid* grid = [] {
    auto* g = new MemoryGrid;
    BuildMemoryGrid(*g, kOptionsGridRows, kOptionsGridRowCount, InitPropertyGridItem);
    return g;
  }();
  return *grid;
}

// Shows the options of settings' home in the grid and saves them.
void ShowAndSave(const CAppSettings& settings, MemoryGrid& grid) {
  OptionsEditor editor(grid, settings);
  editor.Start();
  std::u16string message;
  FUZZ_CHECK(editor.SaveOptions(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile home("options-home");
  static CAppSettings settings = [] {
    CAppSettings s;
    s.homePath.Reassign(WidePath(home.nativePath()).c_str());
    IKwWideString folder;
    s.GetFolderPath(folder, kAppFolderKind);  // creates home/Quorvane
    return s;
  }();
  static const std::string path = home.nativePath() + "/Quorvane/options.inx";
  WriteAll(path, data, size);
  const OptionsSeen input = Read(path);

  MemoryGrid& grid = Grid();
  ShowAndSave(settings, grid);
  FUZZ_CHECK(fuzz::RereadsAsWritten(path));
  const OptionsSeen saved = Read(path);
  FUZZ_CHECK(saved.hasRoot);
  FUZZ_CHECK(saved.loginAgent == input.loginAgent);

  IKwXmlNode* doc = nullptr;
  FUZZ_CHECK(LoadXmlFile(doc, WidePath(path).c_str()) == 1);
  IKwXmlNode* root = IKwXmlNode::FindPath(doc, u"QuorvaneOptions", nullptr, false);
  std::unique_ptr<IKwProxySettings> proxy =
      LoadProxyOptions(root ? IKwXmlNode::FindPath(nullptr, u"ProxyServer", root, false) : nullptr);
  FreeXmlDocument(doc);
  const uint32_t type = GetSelectedConstraintData(grid.FindItem(kItemProxyType));
  const std::u16string address = grid.FindItem(kItemProxyAddress)->ValueText();
  const int32_t port = grid.FindItem(kItemProxyPort)->GetNumber();
  if (type >= 1 && type <= 5 && !address.empty() && port > 0) {
    FUZZ_CHECK(proxy);
    FUZZ_CHECK(proxy->type == static_cast<int32_t>(type) && proxy->port == port);
    FUZZ_CHECK(proxy->host && Ansi(address) == proxy->host);
  } else {
    FUZZ_CHECK(!proxy);
  }

  // An incomplete proxy is saved as none with what was entered, and shown
  // as none (its login emptied) the next time: from then on nothing moves.
  ShowAndSave(settings, grid);
  const OptionsSeen settled = Read(path);
  ShowAndSave(settings, grid);
  FUZZ_CHECK(Read(path).own == settled.own);
  return 0;
}
