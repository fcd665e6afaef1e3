/*
 * Exercises a registry kept in a text file, through the store's calls and by comparing the file's
 * text. Sections stand for keys and name=value lines for values; both are matched without regard
 * to case. Each write must leave lines it does not concern as they were, including those the store
 * cannot read. The tests use files in temporary folders, apart from the check of the user's path,
 * which only looks at the name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry_store.h"
#include "platform/win_error.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::ReadWholeFile;
using qvn::test::TempDir;

namespace {
const char16_t kKey[] = u"Software\\Varnel\\Quorvane";

// The size goes in as the room in the buffer and comes back as the length of the value. A failure
// gives an empty vector, just as a value of 0 bytes does, so callers that must tell them apart
// pass status.
std::vector<uint8_t> Query(const RegistryStore& store, const char16_t* name, uint32_t* type = nullptr,
                           uint32_t* status = nullptr) {
  std::vector<uint8_t> bytes(1024);
  uint32_t size = static_cast<uint32_t>(bytes.size());
  uint32_t s = store.QueryValue(kKey, name, type, bytes.data(), &size);
  if (status) *status = s;
  bytes.resize(s == ERROR_SUCCESS ? size : 0);
  return bytes;
}
}  // namespace

// All values are written before the first is read, so each later write must also preserve the
// earlier ones. Strings are raw UTF-16LE bytes, and the odd ones (one byte, no terminator, a zero
// inside, a lone surrogate) must come back unrepaired. The last name is made of characters that
// have a meaning in the file's own syntax.
TEST(RegistryStore, ValuesRoundTripExactly) {
  TempDir dir;
  RegistryStore store(dir.file("Varnel/Quorvane/registry"));
  struct Case {
    const char16_t* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {u"Text", REG_SZ, {'/', 0, 'h', 0, 0xe9, 0, 0, 0}},            // written as text
      {u"Empty", REG_SZ, {0, 0}},
      {u"Nothing", REG_SZ, {}},                                        // 0 bytes
      {u"OneByte", REG_SZ, {'x'}},                                     // 1 byte
      {u"Unterminated", REG_SZ, {'a', 0, 'b', 0}},
      {u"InnerZero", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}},
      {u"LoneSurrogate", REG_SZ, {0x00, 0xD8, 0, 0}},
      {u"Lines", REG_SZ, {'a', 0, '\n', 0, '%', 0, '=', 0, 0, 0}},
      {u"Binary", REG_BINARY, {0x00, 0xff, 0x10}},
      {u"Number", REG_DWORD, {1, 0, 0, 0}},
      {u"Odd=Name[x];#", REG_SZ, {'v', 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(store.SetValue(kKey, c.name, c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
              ERROR_SUCCESS);
  }
  for (const Case& c : cases) {
    // 99 is none of the types written, so a match shows that the store filled it in.
    uint32_t type = 99;
    uint32_t status = 0;
    EXPECT_EQ(Query(store, c.name, &type, &status), c.bytes);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
  }
  // The file is the store's own text; the readable values stay readable.
  std::string text = ReadWholeFile(store.file());
  EXPECT_NE(text.find("[Software\\Varnel\\Quorvane]\n"), std::string::npos);
  // The file is UTF-8: the unit 0x00e9 becomes C3 A9, and the terminator is not written.
  EXPECT_NE(text.find("Text=sz:/h\xc3\xa9\n"), std::string::npos);
  // The number in hex(3) is the value type, REG_BINARY.
  EXPECT_NE(text.find("Binary=hex(3):00ff10\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(store.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryStore, NamesIgnoreCaseAndChangesKeepEverythingElse) {
  TempDir dir;
  std::string file = dir.write("registry",
                               "; kept comment\n"
                               "[Software\\Other]\n"
                               "HomeFolderPath=sz:/other\n"
                               "something the store does not understand\n"
                               "\n"
                               "[software\\varnel\\quorvane]\n"
                               "Keep=sz:yes\n");
  RegistryStore store(file);
  std::u16string text;
  EXPECT_FALSE(store.ReadString(kKey, u"HomeFolderPath", text));  // another key's value
  ASSERT_EQ(store.WriteString(kKey, u"HomeFolderPath", u"/mine"), ERROR_SUCCESS);
  ASSERT_TRUE(store.ReadString(u"SOFTWARE\\VARNEL\\QUORVANE", u"homefolderpath", text));
  EXPECT_EQ(text, u"/mine");
  // A different spelling addresses the same value: its line is replaced, not doubled, and takes
  // the new spelling, while the section header keeps its old one. The whole-file comparison below
  // shows both.
  ASSERT_EQ(store.WriteString(kKey, u"HOMEFOLDERPATH", u"/changed"), ERROR_SUCCESS);
  ASSERT_TRUE(store.ReadString(kKey, u"HomeFolderPath", text));
  EXPECT_EQ(text, u"/changed");
  ASSERT_TRUE(store.ReadString(u"Software\\Other", u"HomeFolderPath", text));
  EXPECT_EQ(text, u"/other");
  EXPECT_EQ(ReadWholeFile(file),
            "; kept comment\n"
            "[Software\\Other]\n"
            "HomeFolderPath=sz:/other\n"
            "something the store does not understand\n"
            "\n"
            "[software\\varnel\\quorvane]\n"
            "Keep=sz:yes\n"
            "HOMEFOLDERPATH=sz:/changed\n");
  EXPECT_EQ(store.DeleteValue(kKey, u"homefolderpath"), ERROR_SUCCESS);
  // The second delete finds nothing, which proves that the first removed the line whatever its
  // case.
  EXPECT_EQ(store.DeleteValue(kKey, u"homefolderpath"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(store.ReadString(kKey, u"HomeFolderPath", text));
  EXPECT_TRUE(store.ReadString(kKey, u"Keep", text));
  // A new key goes to the end as a section of its own.
  ASSERT_EQ(store.WriteString(u"Software\\New", u"A", u"1"), ERROR_SUCCESS);
  EXPECT_NE(ReadWholeFile(file).find("\n\n[Software\\New]\nA=sz:1\n"), std::string::npos);
}

TEST(RegistryStore, CarriageReturnsAtLineEndsMeanTheSameBeforeAndAfterARewrite) {
  // A file whose line ends went through two CR LF conversions; the rewrite
  // writes LF only, so lines must not read differently afterwards.
  TempDir dir;
  std::string file = dir.write("registry",
                               "[Software\\Varnel\\Quorvane]\r\r\n"
                               "HomeFolderPath=sz:/home/a\r\r\n"
                               "[Software\\Other]\r\r\n"
                               "X=sz:1\r\r");
  RegistryStore store(file);
  std::u16string text;
  ASSERT_TRUE(store.ReadString(kKey, u"HomeFolderPath", text));
  EXPECT_EQ(text, u"/home/a");
  // Forces the rewrite; the reads after it must give what the reads before it gave.
  ASSERT_EQ(store.WriteString(kKey, u"New", u"2"), ERROR_SUCCESS);
  ASSERT_TRUE(store.ReadString(kKey, u"New", text));
  EXPECT_EQ(text, u"2");
  ASSERT_TRUE(store.ReadString(kKey, u"HomeFolderPath", text));
  EXPECT_EQ(text, u"/home/a");
  ASSERT_TRUE(store.ReadString(u"Software\\Other", u"X", text));
  EXPECT_EQ(text, u"1");
  // If the header with its extra carriage returns were not seen as a section start, New would be
  // added after it, and would belong to Software\Other once the rewrite had cleaned the line ends.
  EXPECT_FALSE(store.ReadString(u"Software\\Other", u"New", text));
}

TEST(RegistryStore, QuerySizesAndMissingThings) {
  TempDir dir;
  RegistryStore store(dir.file("sub/registry"));
  uint32_t size = 0;
  EXPECT_EQ(store.QueryValue(kKey, u"X", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.DeleteValue(kKey, u"X"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(dir.file("sub")));  // reading and deleting create nothing
  ASSERT_EQ(store.WriteString(kKey, u"X", u"abc"), ERROR_SUCCESS);
  size = 0;
  EXPECT_EQ(store.QueryValue(kKey, u"X", nullptr, nullptr, &size), ERROR_SUCCESS);
  // "abc" and its terminator are 4 units of 2 bytes, so 8.
  EXPECT_EQ(size, 8u);
  uint8_t small[4];
  size = sizeof small;
  // A buffer of 4 bytes is too small for the 8; the call fails but still reports the size needed,
  // so a caller can retry.
  EXPECT_EQ(store.QueryValue(kKey, u"X", nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  // A value the store cannot parse reads as missing and is replaced by a write.
  std::string file = dir.write("broken", "[Software\\Varnel\\Quorvane]\nX=hex(3):0g\n");
  RegistryStore broken(file);
  // g is not a hex digit, so the whole value is unreadable.
  EXPECT_EQ(Query(broken, u"X"), std::vector<uint8_t>{});
  ASSERT_EQ(broken.WriteString(kKey, u"X", u"ok"), ERROR_SUCCESS);
  EXPECT_EQ(ReadWholeFile(file), "[Software\\Varnel\\Quorvane]\nX=sz:ok\n");
}

TEST(RegistryStore, UnwritableStoreIsLeftAlone) {
  TempDir dir;
  dir.write("config", "a file where the folder should be");
  // config is a file, so the folders below it cannot be created and the write must fail without
  // touching it.
  RegistryStore store(dir.file("config/Varnel/Quorvane/registry"));
  EXPECT_NE(store.WriteString(kKey, u"X", u"v"), ERROR_SUCCESS);
  EXPECT_EQ(ReadWholeFile(dir.file("config")), "a file where the folder should be");
  // A store without a path refuses writes and finds nothing; ForUser gives such a store when the
  // config folder is unknown.
  RegistryStore none("");
  EXPECT_NE(none.WriteString(kKey, u"X", u"v"), ERROR_SUCCESS);
  std::u16string text;
  EXPECT_FALSE(none.ReadString(kKey, u"X", text));
}

// Each write changes one line but rewrites the shared file, so two writers that read the same old
// text would lose one of the values. All 8 * 10 = 80 must be there at the end.
TEST(RegistryStore, ConcurrentWritersLoseNothing) {
  TempDir dir;
  const std::string file = dir.file("registry");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      RegistryStore store(file);  // each thread its own object, as separate callers would
      for (int i = 0; i < 10; ++i) {
        // Thread 3 at step 7 writes T37. One character per number keeps names distinct only while
        // both counts stay at 10 or below.
        std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + t)) +
                              std::u16string(1, static_cast<char16_t>(u'0' + i));
        // The result is not checked here; a failed write shows up below as a missing value.
        store.WriteString(kKey, name.c_str(), name.c_str());
      }
    });
  }
  // All writers must be done before the values are read back.
  for (auto& th : threads) th.join();
  RegistryStore store(file);
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 10; ++i) {
      std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + t)) +
                            std::u16string(1, static_cast<char16_t>(u'0' + i));
      std::u16string text;
      EXPECT_TRUE(store.ReadString(kKey, name.c_str(), text));
      EXPECT_EQ(text, name);
    }
  }
}

TEST(RegistryStore, ForUserIsBelowTheConfigFolder) {
  UserFolders f;
  f.configHome = "/cfg";
  EXPECT_EQ(RegistryStore::ForUser(f).file(), "/cfg/Varnel/Quorvane/registry");
  // With no config folder the path stays empty instead of becoming a relative or root path.
  f.configHome.clear();
  EXPECT_EQ(RegistryStore::ForUser(f).file(), "");
}
