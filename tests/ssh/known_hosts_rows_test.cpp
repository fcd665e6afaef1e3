// The known-hosts dialog's rows and its Save: rows from real keys made by
// ssh-keygen and puttygen, fingerprints as those tools print them, and a
// Save that takes out exactly the deleted lines.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/byte_string.h"
#include "key_fixtures.h"
#include "ssh/trust/known_hosts_append.h"
#include "ssh/trust/known_hosts_list.h"
#include "ssh/trust/known_hosts_row.h"
#include "support/normal_user.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

struct PublicKey {
  std::string base64;
  std::string bits;         // as ssh-keygen -l prints them
  std::string fingerprint;  // "xx:...:xx"
};

// The Base64 of a ".pub" file and what `ssh-keygen -l -E md5` says of it.
PublicKey ReadPublicKey(const std::string& pub) {
  PublicKey key;
  std::istringstream line(ReadWholeFile(pub));
  std::string type;
  line >> type >> key.base64;
  // "2048 MD5:xx:..:xx comment (RSA)"
  std::istringstream listed(MustRun("ssh-keygen -l -E md5 -f " + ShellQuote(pub)));
  std::string md5;
  listed >> key.bits >> md5;
  key.fingerprint = md5.substr(4);
  return key;
}

// Keys made once for every case of this file.
class KnownHostsRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new TempDir;
    rsa_ = ReadPublicKey(MakeSshKeygenKey(*keys_, "rsa", "rsa", 2048) + ".pub");
    dsa_ = ReadPublicKey(MakeSshKeygenKey(*keys_, "dsa", "dsa", 1024) + ".pub");
    MustRun("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(keys_->file("ed")));
    ed_ = ReadPublicKey(keys_->file("ed.pub"));
  }
  static void TearDownTestSuite() { delete keys_; }

  static std::string Truncated(const std::string& base64) {
    IKwByteString text;
    text.AssignCString(base64.c_str());
    int32_t n = Base64Decode(text.GetBuffer(text.length), nullptr, text.length);
    IKwByteString cut;
    Base64Encode(cut, text.GetString(), n / 2);
    return cut.GetString();
  }

  static TempDir* keys_;
  static PublicKey rsa_, dsa_, ed_;
  TempDir ssh_;
};

TempDir* KnownHostsRows::keys_ = nullptr;
PublicKey KnownHostsRows::rsa_, KnownHostsRows::dsa_, KnownHostsRows::ed_;

// A file that exists but cannot be read, also by root: too large for the
// reader (sparse, so it takes no room).
void MakeUnreadable(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(ftruncate(fd, 3LL << 30), 0) << path;
  close(fd);
}

std::vector<KnownHostRow> Load(const TempDir& dir, bool ssh2Only = true) {
  std::vector<KnownHostRow> rows;
  EXPECT_TRUE(LoadKnownHostRows(Wide(dir.path()).c_str(), ssh2Only, rows));
  return rows;
}

}  // namespace

TEST(KnownHostAddress, HostAndPortOfAToken) {
  struct Case {
    const char* token;
    const char* host;
    int32_t port;
  } cases[] = {
      {"gw.example", "gw.example", 22},
      {"[gw.example]:2222", "gw.example", 2222},
      {"[gw.example]", "gw.example", 22},
      {"[gw.example]:", "gw.example", 22},
      {"[gw.example]:0", "gw.example", 22},
      {"[gw.example]:99999999999", "gw.example", 22},
      {"[10.1.2.3]:22", "10.1.2.3", 22},
      {"[gw.example", "[gw.example", 22},
      {"gw.example]:2222", "gw.example]:2222", 22},
      {"a,b", "a,b", 22},
      {"", "", 22},
  };
  for (const Case& c : cases) {
    std::string host;
    int32_t port = -1;
    ParseKnownHostAddress(c.token, host, port);
    EXPECT_EQ(host, c.host) << c.token;
    EXPECT_EQ(port, c.port) << c.token;
  }
}

TEST_F(KnownHostsRows, EveryLineThatHoldsAKeyIsARowInDisplayOrder) {
  ssh_.write("known_hosts2",
             "# hosts of the office\n"
             "\n"
             "gw.example ssh-rsa " + rsa_.base64 + "\r\n"
             "10.0.0.10 ssh-dss " + dsa_.base64 + "\n"
             "10.0.0.9 ssh-rsa " + rsa_.base64 + " added by hand\n"
             "[gw.example]:2222 ssh-rsa " + rsa_.base64 + "\n"
             "|1|c2FsdA==|aGFzaA== ssh-rsa " + rsa_.base64 + "\n"
             "a.example,b.example ssh-dss " + dsa_.base64 + "\r\n"
             "bad.example ssh-rsa AAAA*notbase64\n"
             "other.example ssh-ed25519 " + ed_.base64 + "\n"
             "short.example ssh-rsa " + Truncated(rsa_.base64) + "\n"
             "only.two.tokens ssh-rsa\n"
             "   \tindented.example\tssh-rsa " + rsa_.base64 + "\n"
             "wrongtype.example ssh-dss " + rsa_.base64 + "\n"
             "[gw.example] ssh-rsa " + rsa_.base64 + "\n"
             "Gw.example ssh-rsa " + rsa_.base64 + "\n"
             "last.example ssh-rsa " + rsa_.base64);
  std::vector<KnownHostRow> rows = Load(ssh_);

  const std::string rsaType = "RSA / " + rsa_.bits + " bits / SSH2";
  const std::string dsaType = "DSA / " + dsa_.bits + " bits / SSH2";
  EXPECT_EQ(rsaType, "RSA / 2048 bits / SSH2");
  EXPECT_EQ(dsaType, "DSA / 1024 bits / SSH2");
  struct Expected {
    const char* host;
    int32_t port;
    bool dsa;
  } expected[] = {
      // Addresses first, by value (10.0.0.9 before 10.0.0.10), then names byte
      // by byte (capitals first), equal names by port in file order.
      {"10.0.0.9", 22, false},
      {"10.0.0.10", 22, true},
      {"Gw.example", 22, false},
      {"a.example,b.example", 22, true},
      {"gw.example", 22, false},
      {"gw.example", 22, false},
      {"gw.example", 2222, false},
      {"indented.example", 22, false},
      {"last.example", 22, false},
      // The blob's own type counts, not the line's.
      {"wrongtype.example", 22, false},
      {"|1|c2FsdA==|aGFzaA==", 22, false},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].kind, kKnownHostsSsh2);
    EXPECT_EQ(rows[i].host, expected[i].host);
    EXPECT_EQ(rows[i].port, expected[i].port);
    EXPECT_EQ(rows[i].PortText(), expected[i].port == 22 ? "" : std::to_string(expected[i].port));
    EXPECT_EQ(rows[i].type, expected[i].dsa ? dsaType : rsaType);
    EXPECT_EQ(rows[i].fingerprint, expected[i].dsa ? dsa_.fingerprint : rsa_.fingerprint);
    EXPECT_EQ(rows[i].fingerprint.size(), 47u);
  }
  // The kept line is the file's line without its line end (CR LF included).
  EXPECT_EQ(rows[3].line, "a.example,b.example ssh-dss " + dsa_.base64);
  EXPECT_EQ(rows[0].line, "10.0.0.9 ssh-rsa " + rsa_.base64 + " added by hand");
  EXPECT_EQ(rows[7].line, "   \tindented.example\tssh-rsa " + rsa_.base64);
}

TEST_F(KnownHostsRows, Ssh1LinesCarryTheBitsOfTheModulus) {
  const std::string key = keys_->file("rsa1");
  MustRun("puttygen -q -t rsa1 -b 1024 -o " + ShellQuote(key) + " --new-passphrase /dev/null");
  // "bits e n comment"
  std::istringstream numbers(MustRun("puttygen " + ShellQuote(key) + " -O public </dev/null"));
  std::string bits, e, n;
  numbers >> bits >> e >> n;
  // "1024 MD5:xx:..:xx comment"
  std::istringstream shown(MustRun("puttygen " + ShellQuote(key) + " -l -E md5 </dev/null"));
  std::string shownBits, md5;
  shown >> shownBits >> md5;
  if (md5.rfind("MD5:", 0) == 0) md5 = md5.substr(4);

  // The line's own bit count is not used.
  ssh_.write("known_hosts", "old.example 999 " + e + " " + n + "\n"
                            "bad.example 1024 " + e + " 12x4\n"
                            "[old.example]:2200 1024 " + e + " " + n + "\n");
  ssh_.write("known_hosts2", "new.example ssh-rsa " + rsa_.base64 + "\n");

  std::vector<KnownHostRow> rows = Load(ssh_, false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].host, "new.example");
  EXPECT_EQ(rows[1].host, "old.example");
  EXPECT_EQ(rows[1].kind, kKnownHostsSsh1);
  EXPECT_EQ(rows[1].port, 22);
  EXPECT_EQ(rows[2].port, 2200);
  EXPECT_EQ(rows[1].type, "RSA1 / " + shownBits + " bits / SSH1");
  EXPECT_EQ(rows[1].fingerprint, md5);

  // The program lists only "known_hosts2".
  EXPECT_EQ(Load(ssh_, true).size(), 1u);
}

TEST_F(KnownHostsRows, MissingFilesAreEmptyAndUnreadableOnesFail) {
  EXPECT_TRUE(Load(ssh_, false).empty());
  mkdir(ssh_.file("known_hosts2").c_str(), 0700);  // a folder reads as no file
  EXPECT_TRUE(Load(ssh_, false).empty());

  MakeUnreadable(ssh_.file("known_hosts"));
  std::vector<KnownHostRow> rows;
  EXPECT_FALSE(LoadKnownHostRows(Wide(ssh_.path()).c_str(), false, rows));
  EXPECT_TRUE(rows.empty());
}

TEST_F(KnownHostsRows, SaveTakesOutExactlyTheDeletedLines) {
  const std::string original =
      "# hosts of the office\r\n"
      "\n"
      "gw.example ssh-rsa " + rsa_.base64 + "\r\n"
      "dup.example ssh-dss " + dsa_.base64 + "\n"
      "10.0.0.10 ssh-dss " + dsa_.base64 + "\n"
      "bad.example ssh-rsa AAAA*notbase64\n"
      "dup.example ssh-dss " + dsa_.base64 + "\n"
      "[gw.example]:2222 ssh-rsa " + rsa_.base64 + "\r\n"
      "other.example ssh-ed25519 " + ed_.base64;
  const std::string path = ssh_.write("known_hosts2", original);
  std::vector<KnownHostRow> rows = Load(ssh_);
  ASSERT_EQ(rows.size(), 5u);  // 10.0.0.10, dup, dup, gw, [gw]:2222

  // Nothing deleted: the file is not touched.
  std::vector<KnownHostRow> deleted;
  EXPECT_TRUE(SaveKnownHostsWithout(Wide(ssh_.path()).c_str(), true, deleted));
  EXPECT_EQ(ReadWholeFile(path), original);

  // A session accepts a key while the dialog is open.
  const char* tokens[] = {"late.example", "ssh-rsa", rsa_.base64.c_str()};
  const int32_t lengths[] = {12, 7, static_cast<int32_t>(rsa_.base64.size())};
  ASSERT_EQ(AppendKnownHost(Wide(path).c_str(), lengths, tokens, 3), 1);

  // The user deletes 10.0.0.10, one of the two equal dup lines and
  // [gw.example]:2222.
  deleted = {rows[0], rows[1], rows[4]};
  ASSERT_EQ(deleted[2].port, 2222);
  EXPECT_TRUE(SaveKnownHostsWithout(Wide(ssh_.path()).c_str(), true, deleted));
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(ReadWholeFile(path),
            "# hosts of the office\r\n"
            "\n"
            "gw.example ssh-rsa " + rsa_.base64 + "\r\n"
            "bad.example ssh-rsa AAAA*notbase64\n"
            "dup.example ssh-dss " + dsa_.base64 + "\n"
            "other.example ssh-ed25519 " + ed_.base64 + "\n"
            "late.example ssh-rsa " + rsa_.base64 + "\n");
}

TEST_F(KnownHostsRows, AFailedSaveLeavesTheFileAndCanBeRetried) {
  const std::string ssh1 = "old.example 1024 35 1234567\nother.example 1024 35 7654321\n";
  ssh_.write("known_hosts", ssh1);
  const std::string ssh2 = "gw.example ssh-rsa " + rsa_.base64 + "\n";
  const std::string path2 = ssh_.write("known_hosts2", ssh2);
  std::vector<KnownHostRow> deleted = Load(ssh_, false);
  ASSERT_EQ(deleted.size(), 3u);
  deleted.erase(deleted.begin() + 2);  // keep other.example

  // "known_hosts2" cannot be read any more: "known_hosts" is saved, the SSH2
  // row stays pending, and the retry takes nothing out of "known_hosts" twice.
  MakeUnreadable(path2);
  EXPECT_FALSE(SaveKnownHostsWithout(Wide(ssh_.path()).c_str(), false, deleted));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].kind, kKnownHostsSsh2);
  EXPECT_EQ(ReadWholeFile(ssh_.file("known_hosts")), "other.example 1024 35 7654321\n");
  struct stat st;
  ASSERT_EQ(stat(path2.c_str(), &st), 0);
  EXPECT_GT(st.st_size, INT32_MAX);

  ssh_.write("known_hosts2", ssh2);
  EXPECT_TRUE(SaveKnownHostsWithout(Wide(ssh_.path()).c_str(), false, deleted));
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(ReadWholeFile(ssh_.file("known_hosts")), "other.example 1024 35 7654321\n");
  EXPECT_EQ(ReadWholeFile(path2), "");
}

// A file the user made read-only is not replaced, though the folder would
// take a new one.
TEST_F(KnownHostsRows, AReadOnlyFileIsNotReplaced) {
  const std::string text = "gw.example ssh-rsa " + rsa_.base64 + "\n";
  const std::string path = ssh_.write("known_hosts2", text);
  std::vector<KnownHostRow> deleted = Load(ssh_);
  ASSERT_EQ(deleted.size(), 1u);
  chmod(path.c_str(), 0444);
  EXPECT_TRUE(RunAsNormalUser(ssh_.path(), [&] {
    return !SaveKnownHostsWithout(Wide(ssh_.path()).c_str(), true, deleted) && deleted.size() == 1;
  }));
  EXPECT_EQ(ReadWholeFile(path), text);
}

// A session appends accepted keys while the dialog saves: every file
// rewrite holds the same lock, so no appended line is lost to a Save that
// read the file before it.
TEST_F(KnownHostsRows, AppendsDuringSavesAreKept) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "old" + std::to_string(i) + ".example ssh-rsa " + rsa_.base64 + "\n";
  const std::string path = ssh_.write("known_hosts2", text);
  const std::u16string folder = Wide(ssh_.path());
  constexpr int kAppends = 40;
  std::thread session([&] {
    for (int i = 0; i < kAppends; ++i) {
      const std::string host = "new" + std::to_string(i) + ".example";
      const char* tokens[] = {host.c_str(), "ssh-rsa", rsa_.base64.c_str()};
      const int32_t lengths[] = {static_cast<int32_t>(host.size()), 7, static_cast<int32_t>(rsa_.base64.size())};
      EXPECT_EQ(AppendKnownHost(Wide(path).c_str(), lengths, tokens, 3), 1);
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::vector<KnownHostRow> rows;
    ASSERT_TRUE(LoadKnownHostRows(folder.c_str(), true, rows));
    std::vector<KnownHostRow> deleted;
    for (const KnownHostRow& row : rows)
      if (row.host == "old" + std::to_string(i) + ".example") deleted.push_back(row);
    ASSERT_EQ(deleted.size(), 1u);
    ASSERT_TRUE(SaveKnownHostsWithout(folder.c_str(), true, deleted));
  }
  session.join();
  std::vector<KnownHostRow> rows = Load(ssh_);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kAppends));
  for (const KnownHostRow& row : rows) EXPECT_EQ(row.host.rfind("new", 0), 0u) << row.host;
}
