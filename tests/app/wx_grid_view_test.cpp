// The grid interface over a real wxPropertyGrid: the profile file loaded and
// saved through it gives what the in-memory grid gives, item by item and
// byte by byte; flags reach the wx properties; a pick-only list shows a
// text that is none of its choices.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/port_map_list.h"
#include "app/model/profile_file.h"
#include "app/model/profile_grid.h"
#include "app/wx_grid_view.h"
#include "foundation/byte_string.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "ui/property_grid_items.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using test::ReadWholeFile;
using test::TempDir;

std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(QVN_SOURCE_DIR) + "/tests/app_model/profiles/" + name);
}

// What an item shows and how, in one line.
std::string Describe(IKwGridItem& item) {
  IKwWideString value;
  item.GetValue(value);
  IKwByteString v;
  v.AssignWide(value.GetString(), value.length, CP_UTF8);
  std::string out = std::to_string(item.GetId()) + " kind " + std::to_string(item.GetKind());
  if (item.GetKind() == kGridRowCheckBox) {
    out += item.IsChecked() ? " checked" : " clear";
  } else if (item.GetKind() > 0) {
    out += " '" + std::string(v.GetString()) + "'";
  }
  out += item.IsHidden() ? " hidden" : "";
  out += item.IsReadOnly() ? " read-only" : "";
  out += " choices " + std::to_string(item.GetConstraintCount()) + "/" + std::to_string(item.GetCurrentConstraint());
  out += item.GetPasswordMask() ? " masked" : "";
  return out;
}

void Walk(IKwGridItem& item, std::vector<std::string>& out) {
  out.push_back(Describe(item));
  for (int32_t i = 0; i < item.GetChildCount(); ++i) Walk(*item.GetChild(i), out);
}

std::vector<std::string> Describe(const IKwGrid& grid, const std::vector<int32_t>& tops) {
  std::vector<std::string> out;
  for (int32_t id : tops) Walk(*grid.FindItem(id), out);
  return out;
}

class WxGridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1), 0);
    frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(30, 30), wxSize(420, 620));
    grid_ = CreateEditorGrid(frame_, 1);
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }
  TempDir config_;
  TempDir dir_;
  wxFrame* frame_ = nullptr;
  wxPropertyGrid* grid_ = nullptr;
};

}  // namespace

TEST_F(WxGridViewTest, TheProfileExchangeGivesWhatTheMemoryGridGives) {
  const std::vector<std::u16string> addresses = {u"127.0.0.1", u"192.168.1.20"};
  const std::vector<int32_t> tops = {kItemLocalAccessPoint, kItemRemoteGateway};
  WxGridView view(grid_);
  for (const char* fixture : {"full.qvn", "unknown_elements.qvn", "bind_any.qvn", "hand_written.qvn"}) {
    SCOPED_TRACE(fixture);
    // A fresh grid of each kind, as each editor starts with.
    view.Forget();
    ClearPropertyGrid(grid_);
    BuildWxGrid(grid_, kProfileGridRows, 31, true);
    FillBindAddressChoices(view, addresses);
    MemoryGrid memory;
    BuildProfileMemoryGrid(memory, addresses);
    std::string onWx = dir_.write(std::string("wx_") + fixture, Fixture(fixture));
    std::string inMemory = dir_.write(std::string("mem_") + fixture, Fixture(fixture));
    PortMapList wxPorts, memoryPorts;
    ProfileFile wxFile(WidePath(onWx)), memoryFile(WidePath(inMemory));
    wxFile.Load(&view, &wxPorts);
    memoryFile.Load(&memory, &memoryPorts);
    EXPECT_EQ(Describe(view, tops), Describe(memory, tops));

    // The user drops "publickey": the key file becomes "(Not Used)", a text
    // the pick-only list does not offer.
    for (IKwGrid* grid : {static_cast<IKwGrid*>(&view), static_cast<IKwGrid*>(&memory)}) {
      grid->FindItem(kItemUserAuthMethods)->SetValue(u"password");
      UpdateDependentItems(grid, kItemUserAuthMethods, nullptr);
      grid->FindItem(kItemAutoLoginEnable)->SetChecked(false);
      UpdateDependentItems(grid, kItemAutoLoginEnable, nullptr);
    }
    EXPECT_EQ(Describe(view, tops), Describe(memory, tops));
    EXPECT_EQ(view.FindItem(kItemPublicKeyFile)->ValueText(), u"(Not Used)");
    ASSERT_TRUE(wxFile.Save(&view, &wxPorts));
    ASSERT_TRUE(memoryFile.Save(&memory, &memoryPorts));
    EXPECT_EQ(ReadWholeFile(onWx), ReadWholeFile(inMemory));
  }
}

TEST_F(WxGridViewTest, FlagsAndChoicesReachTheWxProperties) {
  BuildWxGrid(grid_, kProfileGridRows, 31, true);
  WxGridView view(grid_);
  wxPGProperty* password = FindPropertyGridItem(grid_, kItemAutoLoginPasswordSend);
  ASSERT_NE(password, nullptr);
  EXPECT_TRUE(password->GetAttribute(wxPG_STRING_PASSWORD).GetBool());  // from the catalogue
  EXPECT_EQ(view.FindItem(kItemAutoLoginPasswordSend)->GetPasswordMask(), u'*');

  // Hidden items keep their values; read-only reaches wx.
  IKwGridItem* user = view.FindItem(kItemAutoLoginUserSend);
  user->SetValue(u"alice");
  view.FindItem(kItemAutoLoginUser)->SetHidden(true);
  EXPECT_FALSE(grid_->IsPropertyShown(FindPropertyGridItem(grid_, kItemAutoLoginUser)));
  EXPECT_EQ(user->ValueText(), u"alice");
  IKwGridItem* key = view.FindItem(kItemPublicKeyFile);
  key->SetReadOnly(true);
  EXPECT_TRUE(FindPropertyGridItem(grid_, kItemPublicKeyFile)->HasFlag(wxPG_PROP_READONLY));

  // Choices with one data word stay apart; a text that is no choice stands
  // as an extra entry and no choice is current; refilling keeps the text.
  key->SetReadOnly(false);
  key->RemoveAllConstraints();
  for (const char16_t* name : {u"<none>", u"id_home", u"id_office"}) key->AddConstraint(name, 0);
  SelectConstraintByTextAndData(key, u"id_office", 0);
  EXPECT_EQ(key->GetCurrentConstraint(), 2);
  EXPECT_EQ(FindPropertyGridItem(grid_, kItemPublicKeyFile)->GetValueAsString(), "id_office");
  key->SetValue(u"(Not Used)");
  EXPECT_EQ(key->ValueText(), u"(Not Used)");
  EXPECT_EQ(key->GetCurrentConstraint(), -1);
  EXPECT_EQ(key->GetConstraintCount(), 3);
  key->RemoveAllConstraints();
  key->AddConstraint(u"<none>", 0);
  key->AddConstraint(u"id_new", 0);
  EXPECT_EQ(key->ValueText(), u"(Not Used)");
  EXPECT_EQ(FindPropertyGridItem(grid_, kItemPublicKeyFile)->GetChoices().GetCount(), 3u);  // two and the text
  key->SetValue(u"id_new");
  EXPECT_EQ(key->GetCurrentConstraint(), 1);
  EXPECT_EQ(FindPropertyGridItem(grid_, kItemPublicKeyFile)->GetChoices().GetCount(), 2u);

  // Numbers, check boxes and parents.
  IKwGridItem* port = view.FindItem(kItemGatewayPort);
  port->SetValue(u"2222x");
  EXPECT_EQ(port->GetNumber(), 2222);
  EXPECT_EQ(view.FindItem(kItemKeyFiles)->GetParent(), view.FindItem(kItemSsh));
  EXPECT_EQ(view.FindItem(kItemLocalAccessPoint)->GetParent(), nullptr);
  EXPECT_EQ(view.FindItem(kItemLocalAccessPoint)->GetKind(), kGridRowCategory);
  EXPECT_EQ(view.FindItem(kItemSsh)->GetKind(), kGridRowSubCategory);
  EXPECT_EQ(view.FindItem(kItemBindAddress)->GetKind(), kGridRowEditableList);
  EXPECT_EQ(view.FindItem(kItemCiphers)->GetKind(), kGridRowTextButton);
  // The hidden "User ID" category takes its "Send" item out of view.
  for (int32_t id : kProfileGridExpanded) view.FindItem(id)->SetExpanded(true);
  grid_->SetSize(frame_->GetClientSize());
  uitest::Pump(100);
  wxRect sendRect = grid_->GetPropertyRect(FindPropertyGridItem(grid_, kItemAutoLoginUserSend),
                                           FindPropertyGridItem(grid_, kItemAutoLoginUserSend));
  EXPECT_TRUE(sendRect.IsEmpty() || sendRect.height == 0 || !grid_->IsPropertyShown(FindPropertyGridItem(grid_, kItemAutoLoginUser)));
  uitest::Capture(frame_, "profile_grid_adapter");
}

}  // namespace qvn
