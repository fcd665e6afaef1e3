// The known-hosts dialog without a window: the delete questions and a Save
// that can be retried after a failure.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/model/known_hosts_editor.h"
#include "app/model/text_convert.h"
#include "key_fixtures.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

TEST(KnownHostsEditor, QuestionsNameOneRowAndCountSeveral) {
  TempDir dir;
  std::istringstream pub(ReadWholeFile(MakeSshKeygenKey(dir, "key", "rsa", 1024) + ".pub"));
  std::string type, base64;
  pub >> type >> base64;
  std::istringstream listed(MustRun("ssh-keygen -l -E md5 -f " + dir.file("key.pub")));
  std::string bits, md5;
  listed >> bits >> md5;
  const std::string text = "gw.example ssh-rsa " + base64 + "\n[gw.example]:2222 ssh-rsa " + base64 + "\n";
  const std::string path = dir.write("ssh/known_hosts2", text);

  KnownHostsEditor editor;
  ASSERT_TRUE(editor.Load(FromAnsi(dir.file("ssh").c_str()).c_str(), true));
  ASSERT_EQ(editor.Rows().size(), 2u);
  EXPECT_EQ(ToAnsi(editor.DeleteQuestion({0})), "Delete gw.example / RSA / 1024 bits / SSH2 /\n" + md5.substr(4) + " ?");
  EXPECT_EQ(ToAnsi(editor.DeleteQuestion({1})),
            "Delete gw.example(2222) / RSA / 1024 bits / SSH2 /\n" + md5.substr(4) + " ?");
  EXPECT_EQ(ToAnsi(editor.DeleteQuestion({0, 1})), "Delete selected 2 items?");
  EXPECT_TRUE(editor.DeleteQuestion({}).empty());

  // Cancel of the dialog is simply no Save: deleting alone writes nothing.
  editor.Delete({1});
  EXPECT_EQ(editor.Rows().size(), 1u);
  EXPECT_EQ(ReadWholeFile(path), text);
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(ReadWholeFile(path), "gw.example ssh-rsa " + base64 + "\n");

  // The folder is gone: loading gives no rows and no failure; the text of a
  // failure names the folder as given.
  KnownHostsEditor missing;
  EXPECT_TRUE(missing.Load(u"/nonexistent/ssh/", true));
  EXPECT_TRUE(missing.Rows().empty());
  EXPECT_EQ(ToAnsi(missing.LoadFailedText()),
            "Loading known host list failed! Please check the known host files in '/nonexistent/ssh/' and try again.");
}
