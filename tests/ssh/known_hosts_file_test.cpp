/*
 * Checks looking up and appending known-hosts entries against real files in a temporary folder,
 * and the token reader on its own. An entry is a list of tokens, and a key index splits it: the
 * tokens before the index select a line, those from it on are compared as the key. The result
 * tells a matching key, a changed key, no entry and an unreadable file apart. The append tests
 * read the file back both as bytes and through the lookup, so the two sides must agree on the
 * format.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "ssh/codec/file_token_reader.h"
#include "ssh/trust/known_hosts_append.h"
#include "ssh/trust/known_hosts_lookup.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Widens byte by byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// Passes the tokens as parallel arrays of pointers and lengths. The pointers refer to the caller's
// strings, which outlive the call. With keyIndex 2 host and type select the line; with 1 the host
// alone does.
KnownHostResult Lookup(const std::string& path, const std::vector<std::string>& tokens, int keyIndex) {
  std::vector<const char*> data;
  std::vector<int32_t> lengths;
  for (const std::string& t : tokens) {
    data.push_back(t.data());
    lengths.push_back(static_cast<int32_t>(t.size()));
  }
  return LookupKnownHost(Wide(path).c_str(), data.data(), lengths.data(), keyIndex,
                         static_cast<int>(tokens.size()));
}

int Append(const std::string& path, const std::vector<std::string>& tokens) {
  std::vector<const char*> data;
  std::vector<int32_t> lengths;
  for (const std::string& t : tokens) {
    data.push_back(t.data());
    lengths.push_back(static_cast<int32_t>(t.size()));
  }
  // The lengths come before the data here, the reverse of the lookup's order.
  return AppendKnownHost(Wide(path).c_str(), lengths.data(), data.data(), static_cast<int>(tokens.size()));
}

}  // namespace

TEST(KnownHostsLookup, FirstLineOfTheHostAndTypeDecides) {
  const std::vector<std::string> ssh2 = {"gw.example", "ssh-rsa", "AAAAKEY"};
  // The first line with the same host and type settles the result, even when a later line holds
  // the right key. Hosts are compared as exact bytes, so other case, host lists and hashed names
  // count as no entry.
  struct Case {
    const char* name;
    std::string file;
    KnownHostResult expected;
  } cases[] = {
      {"empty file", "", kKnownHostNone},
      {"the entry", "gw.example ssh-rsa AAAAKEY\n", kKnownHostMatch},
      {"CR LF and TAB separators", "other ssh-rsa X\r\ngw.example\tssh-rsa  AAAAKEY\r\n", kKnownHostMatch},
      {"last line without line end", "gw.example ssh-rsa AAAAKEY", kKnownHostMatch},
      {"a comment after the key", "gw.example ssh-rsa AAAAKEY added by hand\n", kKnownHostMatch},
      {"another key", "gw.example ssh-rsa AAAAOLD\n", kKnownHostChanged},
      {"another key first, then ours", "gw.example ssh-rsa AAAAOLD\ngw.example ssh-rsa AAAAKEY\n", kKnownHostChanged},
      {"only the other type", "gw.example ssh-dss AAAAKEY\n", kKnownHostNone},
      {"the other type, then ours", "gw.example ssh-dss AAAADSS\ngw.example ssh-rsa AAAAKEY\n", kKnownHostMatch},
      {"host in other case", "GW.example ssh-rsa AAAAKEY\n", kKnownHostNone},
      {"commented out", "# gw.example ssh-rsa AAAAKEY\n", kKnownHostNone},
      {"hashed name", "|1|abc=|def= ssh-rsa AAAAKEY\n", kKnownHostNone},
      {"host list", "gw.example,10.0.0.1 ssh-rsa AAAAKEY\n", kKnownHostNone},
      // A short line must not swallow the line after it.
      {"a one-token line before ours", "junk\ngw.example ssh-rsa AAAAKEY\n", kKnownHostMatch},
      {"a short line of the host before ours", "gw.example\ngw.example ssh-rsa AAAAKEY\n", kKnownHostMatch},
      {"an unrelated short line before a changed key", "other\ngw.example ssh-rsa AAAAOLD\n", kKnownHostChanged},
      // The key is missing from the host's line: not ours, so changed.
      {"host and type without key", "gw.example ssh-rsa\ngw.example ssh-rsa AAAAKEY\n", kKnownHostChanged},
      {"host and type, blanks, line end", "gw.example ssh-rsa   \nAAAAKEY\n", kKnownHostChanged},
      {"host and type at the end of the file", "x y z\ngw.example ssh-rsa", kKnownHostChanged},
      {"blank lines and indentation", "\n\n   gw.example ssh-rsa AAAAKEY\n\n", kKnownHostMatch},
  };
  TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    std::string path = dir.write("known_hosts2." + std::to_string(i++), c.file);
    EXPECT_EQ(Lookup(path, ssh2, 2), c.expected) << c.name;
  }
  // A missing file, or a missing folder above it, means no entry yet and not an unreadable file.
  EXPECT_EQ(Lookup(dir.file("missing"), ssh2, 2), kKnownHostNone);
  EXPECT_EQ(Lookup(dir.file("no-folder/known_hosts2"), ssh2, 2), kKnownHostNone);
}

// Key index 1 makes bit count, exponent and modulus the key. For "gw" the first two agree but 999
// differs from 1234567, so the key has changed; "[gw]:22" has no line, since the port is part of
// the host token.
TEST(KnownHostsLookup, Ssh1EntriesCompareFromTheBitCount) {
  TempDir dir;
  std::string path = dir.write("known_hosts", "[gw]:2222 1024 35 1234567\ngw 1024 35 999\n");
  EXPECT_EQ(Lookup(path, {"[gw]:2222", "1024", "35", "1234567"}, 1), kKnownHostMatch);
  EXPECT_EQ(Lookup(path, {"gw", "1024", "35", "1234567"}, 1), kKnownHostChanged);
  EXPECT_EQ(Lookup(path, {"[gw]:22", "1024", "35", "1234567"}, 1), kKnownHostNone);
}

TEST(KnownHostsLookup, AnUnreadableFileIsNoAnswer) {
  TempDir dir;
  std::string folder = dir.file("known_hosts2");
  // Writing a file below the name turns the name itself into a folder.
  dir.write("known_hosts2/inside", "");  // a folder where the file should be
  EXPECT_EQ(Lookup(folder, {"gw", "ssh-rsa", "K"}, 2), kKnownHostUnreadable);
}

// The reads share one file position, so each expectation depends on the ones before it and their
// order matters.
TEST(FileTokenReader, ModesStopWhereTheyShould) {
  TempDir dir;
  std::string long_token(3000, 'x');
  std::string path = dir.write("t", "  first second \t third\r\n\r\n  line mode keeps blanks \n" + long_token +
                                        "\nkey-without-comment   \nnext line\nlast");
  ByteFileReader file;
  ASSERT_TRUE(file.Open(Wide(path).c_str()));
  IKwMemBlock buffer;
  int32_t length = 0;
  TokenPlace place;
  // The token starts offset bytes into the buffer and length counts the token alone. The "<end>"
  // text stands for a null result, which keeps end of file apart from an empty token.
  auto read = [&](TokenMode mode, int32_t offset = 0) {
    uint8_t* data = ReadTokenFromFile(file, buffer, offset, length, mode, &place);
    return data ? std::string(reinterpret_cast<char*>(data) + offset, static_cast<size_t>(length)) : "<end>";
  };

  // Leading blanks are skipped, and the word stops at a blank, so no line end has been met.
  EXPECT_EQ(read(TokenMode::Word), "first");
  EXPECT_FALSE(place.lineEndAfter);
  EXPECT_EQ(read(TokenMode::Line), "second ");  // the TAB is a control byte
  EXPECT_FALSE(place.lineEndAfter);
  EXPECT_EQ(read(TokenMode::RestOfLine), "third");
  EXPECT_TRUE(place.lineEndAfter);
  // The empty line and the indentation are passed over, which sets lineEndBefore; the blank at the
  // end is kept.
  EXPECT_EQ(read(TokenMode::Line), "line mode keeps blanks ");
  EXPECT_TRUE(place.lineEndBefore);
  EXPECT_EQ(read(TokenMode::Word, 7), long_token);  // grows past its first 128 bytes, keeps the offset
  EXPECT_TRUE(place.lineEndAfter);
  EXPECT_EQ(read(TokenMode::Word), "key-without-comment");
  EXPECT_FALSE(place.lineEndAfter);
  // Only blanks are left on the line: empty, and the next line stays.
  EXPECT_EQ(read(TokenMode::RestOfLine), "");
  EXPECT_TRUE(place.lineEndAfter);
  // Had the empty read above run past its line end, this line would already be lost.
  EXPECT_EQ(read(TokenMode::Line), "next line");
  EXPECT_EQ(read(TokenMode::Word), "last");
  // The end of the file counts as a line end.
  EXPECT_TRUE(place.lineEndAfter);
  EXPECT_EQ(read(TokenMode::Word), "<end>");
  // Reaching the end is not a read failure.
  EXPECT_FALSE(file.failed());
}

TEST(KnownHostsAppend, AddsOneWholeLineAndNeverJoinsTheLastOne) {
  TempDir dir;
  const std::vector<std::string> entry = {"[gw]:2222", "ssh-rsa", "AAAAB3Nza"};
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    std::string after;
  } cases[] = {
      {"no file", nullptr, "[gw]:2222 ssh-rsa AAAAB3Nza\n"},
      {"empty file", "", "[gw]:2222 ssh-rsa AAAAB3Nza\n"},
      {"ends with LF", "a ssh-rsa K\n", "a ssh-rsa K\n[gw]:2222 ssh-rsa AAAAB3Nza\n"},
      {"ends with CR LF", "a ssh-rsa K\r\n", "a ssh-rsa K\r\n[gw]:2222 ssh-rsa AAAAB3Nza\n"},
      {"no final line end", "a ssh-rsa K", "a ssh-rsa K\n[gw]:2222 ssh-rsa AAAAB3Nza\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = dir.file("known_hosts2." + std::to_string(i++));
    // i has already moved on, so i - 1 names the same file as path: case 0 uses "known_hosts2.0"
    // in both places.
    if (c.before) dir.write("known_hosts2." + std::to_string(i - 1), c.before);
    ASSERT_EQ(Append(path, entry), 1) << c.name;
    EXPECT_EQ(ReadWholeFile(path), c.after) << c.name;
    EXPECT_EQ(Lookup(path, entry, 2), kKnownHostMatch) << c.name;
    // The older entry must survive too. Without an added line end its key would read "K[gw]:2222"
    // and the lookup would report it as changed.
    if (c.before && *c.before) {
      EXPECT_EQ(Lookup(path, {"a", "ssh-rsa", "K"}, 2), kKnownHostMatch) << c.name;
    }
  }
}

TEST(KnownHostsAppend, KeepsTheFileModeAndLeavesAnUnreadableFileAlone) {
  TempDir dir;
  std::string path = dir.write("known_hosts2", "a ssh-rsa K\n");
  // 0600 is narrower than the mode a new file gets under the usual umask, so an append that
  // recreated the file without carrying the mode over would show.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(Append(path, {"b", "ssh-dss", "L"}), 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  dir.write("folder/known_hosts2/x", "");  // a folder in the file's place
  // 0 reports failure, and the file inside the folder must still be empty afterwards.
  EXPECT_EQ(Append(dir.file("folder/known_hosts2"), {"b", "ssh-dss", "L"}), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("folder/known_hosts2/x")), "");
  // A missing file is created, as the test above shows, but a missing folder makes the append
  // fail.
  EXPECT_EQ(Append(dir.file("no-such-folder/known_hosts2"), {"b", "ssh-dss", "L"}), 0);
}
