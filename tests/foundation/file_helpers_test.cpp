/*
 * Runs the file helpers against real files in a temporary folder that each test creates for
 * itself: reading whole files and lines, creating files and folders, changing extensions, finding
 * a free name and listing key pairs. The line tests go through ReadLines, which hands
 * ReadTextFileLines a callback and a collecting object and returns what arrived. Failures are
 * checked by return value and, in places, by GetLastError, which has to be read right after the
 * failing call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_paths.h"
#include "foundation/file_read.h"
#include "foundation/key_file_list.h"
#include "foundation/unique_file_name.h"
#include "foundation/wide_string.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::ReadWholeFile;
using qvn::test::TempDir;

namespace {

std::u16string W(const std::string& s) { return WidePath(s); }

// One line as the callback received it. isLast is 1 only for text that the end of the file cuts
// off: c is last in "b\r\nc", but not in "c\r\n".
struct Line {
  std::string bytes;
  int isLast;
  bool operator==(const Line& o) const { return bytes == o.bytes && isLast == o.isLast; }
};

struct Lines {
  std::vector<Line> got;
  // A negative value means no limit.
  int stopAfter = -1;
  // Static, because the reader takes a plain function pointer; the object comes back through user.
  // A nonzero return asks for the next line, zero ends the reading.
  static int Collect(const char* line, int32_t length, int isLast, void* user) {
    auto* self = static_cast<Lines*>(user);
    EXPECT_EQ(line[length], 0);  // a 0 byte follows the line in memory
    // Goes on without storing, so an empty line handed to the callback does not appear in the
    // results. It also does not count towards stopAfter.
    if (length == 0) return 1;   // as every caller does
    self->got.push_back({std::string(line, static_cast<size_t>(length)), isLast});
    // The count is taken after the line is stored: with stopAfter 2 the second line is kept and
    // the third is never delivered.
    return self->stopAfter < 0 || static_cast<int>(self->got.size()) < self->stopAfter;
  }
};

// result is optional and separate from the lines, since an empty vector alone cannot tell an empty
// file from one that could not be read.
std::vector<Line> ReadLines(const std::string& path, int stopAfter = -1, bool* result = nullptr) {
  Lines lines;
  lines.stopAfter = stopAfter;
  std::u16string wide = W(path);
  bool ok = ReadTextFileLines(&Lines::Collect, wide.c_str(), &lines);
  if (result) *result = ok;
  return lines.got;
}

}  // namespace

TEST(ReadFileBytes, WholeFileWithTerminator) {
  TempDir dir;
  // The explicit length of 9 keeps the zero byte in the middle, which a plain literal would end
  // at.
  std::string content("key\0data\xff", 9);
  IKwByteString out("stale");
  std::u16string path = W(dir.write("k", content));
  ASSERT_TRUE(ReadFileBytes(path.c_str(), out));
  EXPECT_EQ(std::string(out.GetString(), out.length), content);
  // The terminator lies behind the counted bytes and is not part of length.
  EXPECT_EQ(out.buffer[out.length], 0);
  std::u16string empty = W(dir.write("e", ""));
  // An empty file is a success with length 0, so callers have to test the return value to notice a
  // failure.
  EXPECT_TRUE(ReadFileBytes(empty.c_str(), out));
  EXPECT_EQ(out.length, 0);
  std::u16string missing = W(dir.file("missing"));
  EXPECT_FALSE(ReadFileBytes(missing.c_str(), out));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::u16string folder = W(dir.path());
  EXPECT_FALSE(ReadFileBytes(folder.c_str(), out));
  EXPECT_EQ(out.length, 0);
}

TEST(ReadTextFileLines, AnyMixOfLineEnds) {
  TempDir dir;
  // A lone carriage return, a lone line feed and the pair each end a line. Indentation is removed
  // only after a line end, which is why the first line keeps its blanks.
  struct Case {
    std::string content;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"a\nb\r\nc", {{"a", 0}, {"b", 0}, {"c", 1}}},
      {"a\rb\nc\r\n", {{"a", 0}, {"b", 0}, {"c", 0}}},
      {"a\r\n\r\n\n  \tb\r\r\nc", {{"a", 0}, {"b", 0}, {"c", 1}}},  // blank lines and indentation go
      {"  lead\nx", {{"  lead", 0}, {"x", 1}}},                         // the first line keeps its own
      {"\xc3\xa9t\xc3\xa9\n\xe4\xb8\xad", {{"\xc3\xa9t\xc3\xa9", 0}, {"\xe4\xb8\xad", 1}}},
      {"", {}},
      {"\n\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(dir.write("f", c.content)), c.lines) << c.content;
  }
}

TEST(ReadTextFileLines, LongLinesAndPieceBoundaries) {
  TempDir dir;
  std::string longLine(3000, 'x');
  // The marked ends would reveal a line that lost or repeated characters where the pieces of the
  // file are joined.
  longLine[0] = 'L';
  longLine[2999] = 'R';
  EXPECT_EQ(ReadLines(dir.write("long", longLine + "\nend")), (std::vector<Line>{{longLine, 0}, {"end", 1}}));

  // Line ends and the indentation after them falling on every position
  // around the 1024-byte pieces give the same lines.
  for (int offset = 1016; offset <= 1030; ++offset) {
    std::string content(static_cast<size_t>(offset), 'a');
    content += "\r\n   next\n";
    EXPECT_EQ(ReadLines(dir.write("b", content)),
              (std::vector<Line>{{std::string(static_cast<size_t>(offset), 'a'), 0}, {"next", 0}}))
        << offset;
  }
}

TEST(ReadTextFileLines, CallbackStopsAndMissingFile) {
  TempDir dir;
  bool ok = false;
  EXPECT_EQ(ReadLines(dir.write("f", "1\n2\n3\n"), 2, &ok), (std::vector<Line>{{"1", 0}, {"2", 0}}));
  // Stopping early at the callback's wish is still a success; only a file that cannot be read,
  // such as a missing one or a folder, gives false.
  EXPECT_TRUE(ok);
  ReadLines(dir.file("missing"), -1, &ok);
  EXPECT_FALSE(ok);
  ReadLines(dir.path(), -1, &ok);
  EXPECT_FALSE(ok);
}

TEST(FilePaths, ExistenceEmptyFilesAndFolderChains) {
  TempDir dir;
  std::u16string file = W(dir.write("f", "content"));
  std::u16string folder = W(dir.path());
  EXPECT_TRUE(IsExistingFile(file.c_str()));
  EXPECT_FALSE(IsExistingFile(folder.c_str()));
  EXPECT_FALSE(IsExistingFile(W(dir.file("missing")).c_str()));
  EXPECT_FALSE(IsExistingFile(nullptr));

  // An existing file is emptied, not refused, so a caller that must keep the content has to check
  // for the file first.
  EXPECT_TRUE(CreateEmptyFile(file.c_str()));
  EXPECT_EQ(ReadWholeFile(dir.file("f")), "");
  EXPECT_TRUE(CreateEmptyFile(W(dir.file("new")).c_str()));
  EXPECT_TRUE(IsExistingFile(W(dir.file("new")).c_str()));
  // Missing parent folders are not created here. The error names the path rather than the file,
  // which tells this case from a missing file.
  EXPECT_FALSE(CreateEmptyFile(W(dir.file("no/such/new")).c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Doubled and trailing slashes are tolerated, and the call below passes over the folders that
  // already exist.
  CreateDirectoryPath(W(dir.file("a//b/c/")).c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
  CreateDirectoryPath(W(dir.file("a/b/c/d")).c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c/d")));
  CreateDirectoryPath(W(dir.file("f/below")).c_str());  // a file on the way: ignored
  EXPECT_FALSE(std::filesystem::exists(dir.file("f/below")));
  // There is no result to compare: both calls just have to return.
  CreateDirectoryPath(u"");
  CreateDirectoryPath(nullptr);
}

TEST(FilePaths, Extensions) {
  // A null oldExt means append only, a null newExt means cut only. The old extension is matched
  // without regard to case, and if it does not fit, the call returns null and leaves the text as
  // it was.
  struct Case {
    const char16_t* text;
    const char16_t* oldExt;
    const char16_t* newExt;
    const char16_t* result;  // nullptr: refused
    const char16_t* after;
  };
  const Case cases[] = {
      {u"key.PUB", u".pub", nullptr, u"key", u"key"},
      {u"key.pub", u".pub", u".ppk", u"key.ppk", u"key.ppk"},
      {u"key.pub", u".qvn", u".x", nullptr, u"key.pub"},
      {u"noext", u".pub", nullptr, nullptr, u"noext"},
      {u"id_rsa", nullptr, u".pub", u"id_rsa.pub", u"id_rsa.pub"},
      {u"my.key", nullptr, u".pub", u"my.key.pub", u"my.key.pub"},  // nothing is cut without an old one
      {u"a.b.c", u".c", nullptr, u"a.b", u"a.b"},
  };
  for (const Case& c : cases) {
    IKwWideString s(c.text);
    const char16_t* r = s.ReplaceExtension(c.oldExt, c.newExt);
    if (c.result) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(std::u16string(r), c.result);
    } else {
      EXPECT_EQ(r, nullptr);
    }
    EXPECT_EQ(std::u16string(s.GetString()), c.after);
  }
  // Only an ending of the last path part is cut, in either case: a .qvn in a folder name or before
  // .bak stays, and so does a bare qvn without a dot.
  for (auto [in, out] : {std::pair{u"team/a.qvn", u"team/a"}, std::pair{u"A.QVN", u"A"},
                         std::pair{u"a.qvn.bak", u"a.qvn.bak"}, std::pair{u"qvn", u"qvn"},
                         std::pair{u"dir.qvn/a", u"dir.qvn/a"}, std::pair{u"", u""}}) {
    IKwWideString s(in);
    EXPECT_EQ(std::u16string(StripProfileExtension(s)), out);
  }
}

TEST(MakeUniqueFileName, CountsUpPastWhatExists) {
  TempDir dir;
  for (const char* f : {"Profile.qvn", "Profile (1).qvn", "Folder", "Team (7)", "Team (8)", "x (9999).qvn",
                        "x (9999) (1).qvn", "a.b", "(3)"}) {
    if (std::string(f) == "Folder")
      std::filesystem::create_directory(dir.file(f));
    else
      dir.write(f, "");
  }
  std::u16string folder = W(dir.path());
  // A trailing count is raised rather than a second one added: Team (7) skips the existing 8 and
  // becomes Team (9). The count 9999 is not raised; a new one is appended, and as (1) is taken the
  // result is (2). With a separate extension the test is made on name plus extension, but the
  // result comes back without it.
  struct Case {
    const char16_t* name;
    const char16_t* extension;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"Profile.qvn", nullptr, u"Profile (2).qvn"},
      {u"Profile (1).qvn", nullptr, u"Profile (2).qvn"},
      {u"Profile", u".qvn", u"Profile (2)"},
      {u"Fresh.qvn", nullptr, u"Fresh.qvn"},
      {u"Folder", nullptr, u"Folder (1)"},
      {u"Team (7)", nullptr, u"Team (9)"},
      {u"x (9999).qvn", nullptr, u"x (9999) (2).qvn"},
      {u"a.b", nullptr, u"a (1).b"},
      {u"(3)", nullptr, u"(3) (1)"},          // no blank before "(": not a count
      {u"Team (0)", nullptr, u"Team (0)"},     // does not exist
  };
  for (const Case& c : cases) {
    IKwWideString name(c.name);
    ASSERT_TRUE(MakeUniqueFileName(name, folder.c_str(), c.extension));
    EXPECT_EQ(std::u16string(name.GetString()), c.result);
  }
  // Without a folder the name is a path of its own and comes back as one.
  IKwWideString path(W(dir.file("Profile.qvn")).c_str());
  ASSERT_TRUE(MakeUniqueFileName(path, nullptr, nullptr));
  EXPECT_EQ(std::u16string(path.GetString()), W(dir.file("Profile (2).qvn")));
  // A folder that does not exist.
  IKwWideString name(u"Profile.qvn");
  // On failure the name is left untouched, so the caller still holds what it asked for.
  EXPECT_FALSE(MakeUniqueFileName(name, W(dir.file("missing")).c_str(), nullptr));
  EXPECT_EQ(std::u16string(name.GetString()), u"Profile.qvn");
}

TEST(ListKeyFiles, PairsOnly) {
  TempDir dir;
  // Four pairs are complete, two of them only when case is ignored: UPPER with upper.PUB and Mixed
  // with mixed.pub. lonely.pub has no key beside it and nopub no public half.
  for (const char* f : {"id_rsa", "id_rsa.pub", "lonely.pub", "nopub", "work.key", "work.key.pub", "UPPER",
                        "upper.PUB", "Mixed", "mixed.pub", "dir.pub"}) {
    dir.write(f, "k");
  }
  std::filesystem::create_directory(dir.file("dir"));   // a folder is not a key file
  std::filesystem::create_directory(dir.file("x.pub")); // nor a public key
  dir.write("x", "k");
  IKwStringArray names;
  // The stale name must be gone afterwards: the array is replaced, and its count matches the
  // returned 4.
  names.Add(u"stale");
  std::u16string folder = W(dir.path());
  EXPECT_EQ(ListKeyFiles(names, folder.c_str()), 4);
  std::vector<std::u16string> got(names.items, names.items + names.count);
  // A folder is listed in no fixed order, so the names are sorted before the comparison; capitals
  // come first by code unit.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Mixed", u"UPPER", u"id_rsa", u"work.key"}));
  // A missing folder is reported as no keys, and the names from the previous call are cleared.
  EXPECT_EQ(ListKeyFiles(names, W(dir.file("missing")).c_str()), 0);
  EXPECT_EQ(names.count, 0);
}
