/*
 * Runs the Windows-style file calls, the atomic writer and the error mapping against real files in
 * temporary folders. Outcomes are checked both by return value and last error and by looking at
 * the folder itself, so a leftover temporary file shows up as an extra entry. An AtomicFileWriter
 * goes through Open, Write and Commit in that order, and the target keeps its old content until
 * Commit. The last error is one number per thread, so it must be read before another call can
 * change it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/normal_user.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::RunAsNormalUser;
using qvn::test::EntriesIn;
using qvn::test::ReadWholeFile;
using qvn::test::TempDir;

// The two errors differ by what is missing: only the last name gives ERROR_FILE_NOT_FOUND, while a
// missing parent, or a file used as a folder as in file/below, gives ERROR_PATH_NOT_FOUND.
TEST(FileSystem, AttributesAndTheErrorsCallersTestFor) {
  TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string path;
    uint32_t attributes;
    uint32_t error;  // checked when the attributes are invalid
  };
  const Case cases[] = {
      {dir.file("file"), FILE_ATTRIBUTE_NORMAL, 0},
      {dir.file("folder"), FILE_ATTRIBUTE_DIRECTORY, 0},
      {dir.file("folder/"), FILE_ATTRIBUTE_DIRECTORY, 0},
      {dir.file("missing"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {dir.file("folder/missing"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {dir.file("nofolder/missing"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {dir.file("nofolder/missing/"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {dir.file("file/below"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared so that the code left by the case before cannot pass for this one's.
    SetLastError(0);
    std::u16string wide = WidePath(c.path);
    EXPECT_EQ(GetFileAttributesW(wide.c_str()), c.attributes) << c.path;
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
  std::u16string folder = WidePath(dir.file("folder"));
  EXPECT_FALSE(CreateDirectoryW(folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  std::u16string fresh = WidePath(dir.file("fresh"));
  EXPECT_TRUE(CreateDirectoryW(fresh.c_str()));
  EXPECT_EQ(GetFileAttributesW(fresh.c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileSystem, PathsConvertBothWays) {
  std::u16string wide = u"/tmp/\u00fcber/\u4e2d\U0001F600";
  // The literal is split after \xbc because b and e are hex digits and would be read as part of
  // the escape.
  EXPECT_EQ(NativePath(wide.c_str()), "/tmp/\xc3\xbc" "ber/\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(WidePath(NativePath(wide.c_str())), wide);
  EXPECT_EQ(NativePath(nullptr), "");
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
  TempDir dir;
  std::string path = dir.write("settings.inx", "old content");
  {
    // Written but not committed: the old file stays, nothing is left over.
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.Write("partial", 7));
    EXPECT_EQ(EntriesIn(dir.path()), 2);  // the target and the temporary file
  }
  EXPECT_EQ(ReadWholeFile(path), "old content");
  // The writer went out of scope without Commit, and its destructor removed the temporary file.
  EXPECT_EQ(EntriesIn(dir.path()), 1);

  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(path));
  ASSERT_TRUE(w.Write("new ", 4));
  ASSERT_TRUE(w.Write("content", 7));
  EXPECT_EQ(ReadWholeFile(path), "old content");  // readers see the old file until the rename
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(ReadWholeFile(path), "new content");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  EXPECT_FALSE(w.Commit());  // nothing open any more

  // Null data is allowed with length 0 and still creates the file.
  ASSERT_TRUE(WriteFileAtomically(dir.file("empty"), nullptr, 0));
  EXPECT_EQ(ReadWholeFile(dir.file("empty")), "");
}

TEST(AtomicFile, Permissions) {
  TempDir dir;
  struct stat st;
  ASSERT_TRUE(WriteFileAtomically(dir.file("secret.qvn"), "s", 1, FileAccess::OwnerOnly));
  ASSERT_EQ(stat(dir.file("secret.qvn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An owner-only file that was readable by others becomes private.
  std::string shared = dir.write("shared.qvn", "x");
  // chmod is not subject to the umask, so the test starts from exactly this mode.
  chmod(shared.c_str(), 0644);
  ASSERT_TRUE(WriteFileAtomically(shared, "y", 1, FileAccess::OwnerOnly));
  ASSERT_EQ(stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A default replacement keeps the owner's choice.
  std::string kept = dir.write("layout.inx", "x");
  // 0604 is a mode that a usual umask would not produce, so finding it afterwards shows that it
  // was taken from the old file.
  chmod(kept.c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(kept, "y", 1));
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST(AtomicFile, Failures) {
  TempDir dir;
  EXPECT_FALSE(WriteFileAtomically(dir.file("no/folder/x"), "a", 1));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A path that ends in a slash names no file, hence the different error.
  EXPECT_FALSE(WriteFileAtomically(dir.path() + "/", "a", 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("folder/inner"));
  EXPECT_FALSE(WriteFileAtomically(dir.file("folder"), "a", 1));  // cannot replace a folder
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder/inner")));
  // EntriesIn counts the top level only: the folder is the one entry, so the failed replacement
  // left no temporary file behind.
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  AtomicFileWriter unopened;
  EXPECT_FALSE(unopened.Write("a", 1));
  EXPECT_FALSE(unopened.Commit());
}

TEST(AtomicFile, RefusesToReplaceAFileTheUserMayNotWrite) {
  // The folder takes new files, so the rename alone would replace the
  // read-only file; the writer must refuse it and leave it as it was.
  TempDir dir;
  std::string locked = dir.write("locked.qvn", "kept");
  std::string open = dir.write("open.qvn", "old");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  // Writable by everyone, so the normal user passes the check even without owning the file.
  ASSERT_EQ(chmod(open.c_str(), 0666), 0);
  // Root ignores permission bits, so the refusal can only be seen as a normal user. The conditions
  // run in order: the error is read straight after the failed Open, and the entries are counted
  // last, when locked, open and fresh make 3 and a temporary file would make 4.
  EXPECT_TRUE(RunAsNormalUser(dir.path(), [&] {
    AtomicFileWriter w;
    bool refused = !w.Open(locked, FileAccess::OwnerOnly) && GetLastError() == ERROR_ACCESS_DENIED;
    return refused && WriteFileAtomically(open, "new", 3) && WriteFileAtomically(dir.file("fresh"), "n", 1) &&
           EntriesIn(dir.path()) == 3;
  }));
  EXPECT_EQ(ReadWholeFile(locked), "kept");
  EXPECT_EQ(ReadWholeFile(open), "new");
}

TEST(WinError, ErrnoMapsToTheStoredNumbers) {
  EXPECT_EQ(WsaErrorFromErrno(EADDRINUSE), 10048u);
  EXPECT_EQ(WsaErrorFromErrno(ECONNREFUSED), 10061u);
  EXPECT_EQ(WsaErrorFromErrno(ETIMEDOUT), 10060u);
  EXPECT_EQ(WinErrorFromErrno(ENOENT), 2u);
  EXPECT_EQ(WinErrorFromErrno(EACCES), 5u);
  EXPECT_EQ(WinErrorFromErrno(ENOSPC), 112u);
  // The last errors belong to the thread, as on Windows.
  SetLastError(5);
  WSASetLastError(10054);
  // Starts at 1, so the 0 expected below proves that the thread ran and found both of its own
  // codes unset.
  uint32_t seen = 1;
  std::thread([&] { seen = GetLastError() + WSAGetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(WSAGetLastError(), 10054u);
}
