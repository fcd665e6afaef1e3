#pragma once
// Fixtures of the dialog tests: a shown top-level window to own the dialogs,
// as the main window owns them in the program, and, for the dialogs that
// find their folders through the program's settings, a home folder and a
// per-user store of the test's own.

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>

#include "foundation/app_settings.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qvn::test {

class DialogOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = new wxFrame(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(40, 40), wxSize(600, 500));
    owner_->Show();
  }
  void TearDown() override { owner_->Destroy(); }
  wxFrame* owner_ = nullptr;
};

// The settings registered for the test's time; the stored-password pass
// phrase comes from the store under config_.
class DialogHomeTest : public DialogOwnerTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1), 0);
    settings_.homePath.Reassign(WidePath(home_.path()).c_str());
    SetAppSettings(&settings_);
    DialogOwnerTest::SetUp();
  }
  void TearDown() override {
    DialogOwnerTest::TearDown();
    SetAppSettings(nullptr);
  }
  TempDir config_;
  TempDir home_;
  CAppSettings settings_;
};

}  // namespace qvn::test
