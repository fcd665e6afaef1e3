#pragma once
// A shown top-level window for dialog tests to own their dialogs, as the
// main window owns them in the program.

#include <gtest/gtest.h>
#include <wx/frame.h>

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

}  // namespace qvn::test
