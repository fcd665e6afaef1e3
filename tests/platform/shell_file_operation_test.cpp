// The shell file operation the profile tree uses: it asks before deleting
// and replacing, never replaces on rename, refuses a folder into itself,
// and never follows a symbolic link out of the tree.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/directory_entries.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "platform/shell_file_operation.h"
#include "support/temp_dir.h"

namespace qvn {
namespace {

using test::ReadWholeFile;
using test::TempDir;

// Answers the questions from a list and records every box.
struct Boxes {
  // Static because the handler is a plain function and Answer ignores its context pointer. All
  // Boxes objects therefore share these lists, and constructing one starts them afresh.
  static inline std::vector<int32_t> answers;
  static inline std::vector<std::string> texts;
  static inline std::vector<uint32_t> styles;
  // Uses up the answers from the front. Once none are left it gives IDOK, which closes an error
  // box but is not the IDYES that agrees to a question.
  static int32_t Answer(void*, const char16_t* text, const char16_t*, uint32_t style) {
    texts.push_back(NativePath(text));
    styles.push_back(style);
    if (answers.empty()) return IDOK;
    int32_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  explicit Boxes(std::vector<int32_t> list) {
    answers = std::move(list);
    texts.clear();
    styles.clear();
    previous = SetMessageBoxHandler(&Answer);
  }
  // Puts back the handler found at construction. Several objects in one scope go in reverse order,
  // so the first one made restores the handler from before the test.
  ~Boxes() { SetMessageBoxHandler(previous); }
  MessageBoxHandler previous;
};

// An empty to becomes a null pointer, as for a delete. f and t are named so that their buffers
// live through the call.
bool Op(uint32_t op, const std::string& from, const std::string& to = "") {
  std::u16string f = WidePath(from), t = WidePath(to);
  return ShellFileOperation(nullptr, op, f.c_str(), to.empty() ? nullptr : t.c_str());
}

// lstat looks at the link itself, so a link whose target is gone still counts as there.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(ShellFileOperation, DeleteAsksFirstAndRemovesLinksNotWhatTheyPointTo) {
  TempDir root, outside;
  root.write("a.qvn", "profile");
  Boxes no({IDNO});
  EXPECT_FALSE(Op(FO_DELETE, root.file("a.qvn")));
  EXPECT_TRUE(Exists(root.file("a.qvn")));
  ASSERT_EQ(Boxes::texts.size(), 1u);
  EXPECT_EQ(Boxes::texts[0], "Are you sure you want to permanently delete \"a.qvn\"?");
  EXPECT_EQ(Boxes::styles[0], MB_YESNO | MB_ICONEXCLAMATION);
  // A new Boxes clears the records, so texts[0] below belongs to the latest one.
  Boxes yes({IDYES});
  EXPECT_TRUE(Op(FO_DELETE, root.file("a.qvn")));
  EXPECT_FALSE(Exists(root.file("a.qvn")));

  // A folder holding a link to a folder outside: the link goes, the outside
  // folder and its file stay.
  outside.write("keep.qvn", "elsewhere");
  root.write("Work/b.qvn", "b");
  ASSERT_EQ(symlink(outside.path().c_str(), root.file("Work/linked").c_str()), 0);
  Boxes again({IDYES});
  EXPECT_TRUE(Op(FO_DELETE, root.file("Work")));
  EXPECT_NE(Boxes::texts[0].find("the folder \"Work\" and everything in it"), std::string::npos);
  EXPECT_FALSE(Exists(root.file("Work")));
  EXPECT_EQ(ReadWholeFile(outside.file("keep.qvn")), "elsewhere");

  Boxes missing({});
  EXPECT_FALSE(Op(FO_DELETE, root.file("none.qvn")));
  ASSERT_EQ(Boxes::texts.size(), 1u);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // reason after the colon open.
  EXPECT_EQ(Boxes::texts[0].rfind("Cannot delete \"none.qvn\": ", 0), 0u) << Boxes::texts[0];
  EXPECT_EQ(Boxes::styles[0], MB_OK | MB_ICONHAND);
}

TEST(ShellFileOperation, RenameNeverReplaces) {
  TempDir root;
  root.write("a.qvn", "a");
  root.write("b.qvn", "b");
  Boxes boxes({});
  EXPECT_FALSE(Op(FO_RENAME, root.file("a.qvn"), root.file("b.qvn")));
  EXPECT_EQ(ReadWholeFile(root.file("a.qvn")), "a");
  EXPECT_EQ(ReadWholeFile(root.file("b.qvn")), "b");
  ASSERT_EQ(Boxes::texts.size(), 1u);
  EXPECT_NE(Boxes::texts[0].find("already exists"), std::string::npos);
  EXPECT_TRUE(Op(FO_RENAME, root.file("a.qvn"), root.file("c.qvn")));
  EXPECT_EQ(ReadWholeFile(root.file("c.qvn")), "a");
  // Only the letter case: a rename of its own here.
  EXPECT_TRUE(Op(FO_RENAME, root.file("c.qvn"), root.file("C.qvn")));
  EXPECT_EQ(ReadWholeFile(root.file("C.qvn")), "a");
  // Holds only on a file system that tells case apart; elsewhere lstat would still find the file
  // under its old name.
  EXPECT_FALSE(Exists(root.file("c.qvn")));
}

TEST(ShellFileOperation, MoveAndCopyAskBeforeReplacingAndKeepBothOnNo) {
  struct Case {
    uint32_t op;
    int32_t answer;
    bool done;
    std::string destination;  // what the target file holds after
    bool sourceLeft;
  };
  // No leaves both files as they were and makes the call return false. Yes puts "new" in the
  // target, and only the move then takes the source away.
  const Case cases[] = {
      {FO_MOVE, IDNO, false, "old", true},
      {FO_MOVE, IDYES, true, "new", false},
      {FO_COPY, IDNO, false, "old", true},
      {FO_COPY, IDYES, true, "new", true},
  };
  for (const Case& c : cases) {
    TempDir root;
    root.write("a/x.qvn", "new");
    root.write("b/x.qvn", "old");
    Boxes boxes({c.answer});
    // The destination is the folder b, so the file lands at b/x.qvn and meets the one already
    // there.
    EXPECT_EQ(Op(c.op, root.file("a/x.qvn"), root.file("b")), c.done) << c.op << " " << c.answer;
    ASSERT_EQ(Boxes::texts.size(), 1u);
    EXPECT_EQ(Boxes::texts[0], "This folder already contains a file named \"x.qvn\".\n\nWould you like to replace "
                               "the existing file?");
    EXPECT_EQ(ReadWholeFile(root.file("b/x.qvn")), c.destination);
    EXPECT_EQ(Exists(root.file("a/x.qvn")), c.sourceLeft);
  }
}

TEST(ShellFileOperation, FoldersNeverGoIntoThemselvesNorOverAnotherFolder) {
  TempDir root;
  root.write("A/sub/p.qvn", "p");
  root.write("B/A/q.qvn", "q");
  // A Yes is ready for each of the four refused calls, so a refusal cannot come from a No answer.
  Boxes boxes({IDYES, IDYES, IDYES, IDYES});
  EXPECT_FALSE(Op(FO_MOVE, root.file("A"), root.file("A/sub")));
  EXPECT_FALSE(Op(FO_MOVE, root.file("A"), root.file("A")));
  EXPECT_FALSE(Op(FO_COPY, root.file("A"), root.file("A/sub")));
  EXPECT_FALSE(Op(FO_MOVE, root.file("A"), root.file("B")));  // B already holds an A
  EXPECT_EQ(Boxes::texts.size(), 4u);
  EXPECT_NE(Boxes::texts[0].find("subfolder of the source folder"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(root.file("A/sub/p.qvn")), "p");
  EXPECT_EQ(ReadWholeFile(root.file("B/A/q.qvn")), "q");
  // The place the refused move or copy into A/sub would have filled.
  EXPECT_FALSE(Exists(root.file("A/sub/A")));
  // Into a folder elsewhere: done, without a question.
  EXPECT_TRUE(Op(FO_MOVE, root.file("A/sub"), root.file("B")));
  EXPECT_EQ(ReadWholeFile(root.file("B/sub/p.qvn")), "p");
}

TEST(ShellFileOperation, CopyKeepsThePermissionsAndCopiesLinksAsLinks) {
  TempDir root, outside;
  root.write("Office.qvn", "secret profile");
  chmod(root.file("Office.qvn").c_str(), 0600);
  Boxes boxes({});
  // The destination names no existing entry, so the copy takes that name instead of going into a
  // folder.
  EXPECT_TRUE(Op(FO_COPY, root.file("Office.qvn"), root.file("Office (1).qvn")));
  struct stat st;
  ASSERT_EQ(stat(root.file("Office (1).qvn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(root.file("Office (1).qvn")), "secret profile");

  outside.write("big.qvn", "outside");
  root.write("Work/w.qvn", "w");
  ASSERT_EQ(symlink(outside.path().c_str(), root.file("Work/out").c_str()), 0);
  EXPECT_TRUE(Op(FO_COPY, root.file("Work"), root.file("Work (1)")));
  // lstat again: stat would follow the link and report the folder behind it.
  ASSERT_EQ(lstat(root.file("Work (1)/out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadWholeFile(root.file("Work (1)/w.qvn")), "w");
  EXPECT_EQ(test::EntriesIn(outside.path()), 1);
  EXPECT_TRUE(Boxes::texts.empty());
}

TEST(DirectoryEntries, FoldersFilesAndLinksWithNamesThatCanBeAddressed) {
  TempDir root;
  root.write("Work/x.qvn", "");
  root.write("a.qvn", "");
  ASSERT_EQ(symlink(root.file("Work").c_str(), root.file("ToWork").c_str()), 0);
  root.write(std::string("bad-\xff-name.qvn"), "");  // not UTF-8: no path could name it
  std::vector<DirectoryEntry> entries;
  std::u16string folder = WidePath(root.path());
  ASSERT_TRUE(ListDirectory(folder.c_str(), entries));
  // The test takes no listing order for granted. Comparing UTF-16 units puts capitals before small
  // letters: T is 0x54, W 0x57, a 0x61.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  // Four entries were made; the one with the byte 0xFF, which no UTF-8 text contains, is left out.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, u"ToWork");
  // isFolder speaks of the link's target, isLink of the entry itself, so a linked folder has both.
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_TRUE(entries[0].isLink);
  EXPECT_EQ(entries[1].name, u"Work");
  EXPECT_TRUE(entries[1].isFolder);
  EXPECT_FALSE(entries[1].isLink);
  EXPECT_EQ(entries[2].name, u"a.qvn");
  EXPECT_FALSE(entries[2].isFolder);
  // entries still holds the three from before, so the check after this shows that a failed listing
  // empties the vector.
  EXPECT_FALSE(ListDirectory(u"/no/such/folder", entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace qvn
