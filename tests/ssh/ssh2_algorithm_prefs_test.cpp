// The algorithm name tables, the preference records built from profile
// lists, the name-list choice rule and the KEXINIT payloads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/xml_node.h"
#include "ssh/session/connection_params.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_compression.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/kex/ssh2_kexinit.h"
#include "ssh/kex/ssh2_key_exchange.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/algorithms/ssh_name_list.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

namespace {

// Widens each byte to int so that results compare directly with lists of plain numbers and a
// failed check prints numbers instead of characters. The caller must pass at least n readable
// bytes.
std::vector<int> Bytes(const uint8_t* p, int n) { return std::vector<int>(p, p + n); }

// Collects a group's names by asking for index 0, 1, 2 and so on until the lookup returns null.
// The null is the only end mark, so a group number the table does not have gives an empty vector,
// which the checks on groups 0 and 7 use.
std::vector<std::string> Names(int group) {
  std::vector<std::string> out;
  for (int i = 0; const char* n = GetAlgorithmName(i, group); ++i) out.push_back(n);
  return out;
}

// The eight algorithm lists and the two language lists of a payload.
std::vector<std::string> KexInitLists(const IKwByteString& payload) {
  SshReader r(payload.Bytes(), size_t(payload.length));
  // 17 bytes precede the lists: the message number and the 16-byte cookie. Neither is checked
  // here; the payload test compares them itself.
  r.Skip(17);
  std::vector<std::string> lists(10);
  for (auto& l : lists) EXPECT_TRUE(r.ReadString(l));
  // Both variables start at the opposite of what is expected, so the checks below pass only if the
  // reads really stored false and 0.
  bool follows = true;
  uint32_t reserved = 1;
  EXPECT_TRUE(r.ReadBool(follows) && r.ReadUint32(reserved));
  EXPECT_FALSE(follows);
  EXPECT_EQ(reserved, 0u);
  // Nothing may follow the reserved word, so a payload with leftover or doubled content fails here
  // even when its ten lists read well.
  EXPECT_EQ(r.Remaining(), 0u);
  return lists;
}

// A server KEXINIT with the given ten lists (and the flag and reserved word
// unless cut).
IKwByteString ServerKexInit(const std::vector<std::string>& lists, bool tail = true) {
  // The number of lists is not checked, so a test can pass eight instead of ten to build a
  // malformed message.
  IKwByteString out;
  SshWriter w(out);
  // 20 is the message number of SSH_MSG_KEXINIT. The next line writes the 16 cookie bytes, whose
  // values do not matter to these tests.
  w.PutByte(20);
  for (int i = 0; i < 16; ++i) w.PutByte(uint8_t(i));
  for (const auto& l : lists) w.PutString(l);
  if (tail) {
    w.PutBool(false);
    w.PutUint32(0);
  }
  return out;
}

// The lists stand in wire order: key exchange, host key, then cipher, MAC and compression as
// client-to-server and server-to-client pairs, then the two languages. The two lists of each
// cipher, MAC and compression pair differ on purpose, so a parser that swapped the directions
// would fail the field checks.
const std::vector<std::string> kTypicalServer = {
    "curve25519-sha256,diffie-hellman-group14-sha1",
    "rsa-sha2-512,ssh-rsa",
    "aes128-ctr,aes128-cbc",
    "aes256-ctr,3des-cbc",
    "hmac-sha2-256,hmac-sha1",
    "hmac-md5",
    "none,zlib@openssh.com",
    "none",
    "",
    ""};

}  // namespace

// An index in a preference record is a position within its group, so the order of the names
// matters as much as their presence: moving or inserting a name changes what the index numbers
// elsewhere in these tests select.
TEST(Ssh2AlgorithmNames, GroupsHoldTheirNamesInIndexOrderAndFactoriesMakeEveryOne) {
  EXPECT_EQ(Names(kAlgorithmGroupUserAuth),
            (std::vector<std::string>{"password", "keyboard-interactive", "publickey", "hostbased"}));
  EXPECT_EQ(Names(kAlgorithmGroupKeyExchange),
            (std::vector<std::string>{"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1",
                                      "diffie-hellman-group-exchange-sha1"}));
  EXPECT_EQ(Names(kAlgorithmGroupHostKey), (std::vector<std::string>{"ssh-rsa", "ssh-dss"}));
  EXPECT_EQ(Names(kAlgorithmGroupCipher),
            (std::vector<std::string>{"aes128-cbc", "aes128-ctr", "3des-cbc", "blowfish-cbc", "cast128-cbc",
                                      "arcfour", "aes192-ctr", "aes256-ctr", "aes192-cbc", "aes256-cbc",
                                      "rijndael-cbc@lysator.liu.se"}));
  EXPECT_EQ(Names(kAlgorithmGroupMac),
            (std::vector<std::string>{"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96", "hmac-ripemd160",
                                      "hmac-ripemd160@openssh.com"}));
  EXPECT_EQ(Names(kAlgorithmGroupCompression), (std::vector<std::string>{"none", "zlib"}));
  // The groups in use are the six named above; numbers on either side of them must give no name at
  // all rather than run into a neighbouring part of the table.
  EXPECT_TRUE(Names(0).empty());
  EXPECT_TRUE(Names(7).empty());
  EXPECT_EQ(GetAlgorithmName(-1, kAlgorithmGroupCipher), nullptr);
  // The flat table keeps its null separators where the groups end.
  for (int i : {2, 9, 21, 24, 28, 33, 37}) EXPECT_EQ(kSsh2AlgorithmNames[i], nullptr) << i;
  EXPECT_STREQ(kSsh1CipherNames[0], "blowfish");
  EXPECT_STREQ(kSsh1CipherNames[2], "des");

  // Every name the table offers, the factories make under that name.
  for (const auto& n : Names(kAlgorithmGroupCipher)) {
    // The ASSERT on the next line stops the test before a null object is dereferenced; the name
    // check then catches a factory that returns a different algorithm than the one asked for.
    auto c = CreateCipher(n);
    ASSERT_TRUE(c) << n;
    EXPECT_EQ(c->GetName(), n);
  }
  for (const auto& n : Names(kAlgorithmGroupMac)) {
    auto m = CreateMac(n);
    ASSERT_TRUE(m) << n;
    EXPECT_EQ(m->GetName(), n);
  }
  for (const auto& n : Names(kAlgorithmGroupHostKey)) {
    auto h = CreateHostKey(n.c_str());
    ASSERT_TRUE(h) << n;
    EXPECT_EQ(h->GetName(), n);
  }
  for (const auto& n : Names(kAlgorithmGroupKeyExchange)) {
    auto k = CreateKeyExchange(n);
    ASSERT_TRUE(k) << n;
    EXPECT_EQ(k->GetName(), n);
    // The factory sets no server role: what it returns is ready for the client side.
    EXPECT_EQ(k->role, KexRole::kClient);
  }
  EXPECT_TRUE(CreateCompression("zlib", true));
  // The factory ignores case, as the name lookup does, but it wants a whole known name: the sha256
  // variant below differs only in its ending and is refused.
  EXPECT_TRUE(CreateKeyExchange("DIFFIE-HELLMAN-GROUP14-SHA1"));
  EXPECT_FALSE(CreateKeyExchange("diffie-hellman-group14-sha256"));
  EXPECT_FALSE(CreateKeyExchange(""));
}

TEST(Ssh2AlgorithmNames, FindIgnoresCaseButNotBlanksOrPartialNames) {
  struct Case {
    int group;
    const char* name;
    // Position within the group, counted from 0, or -1 when the group has no such name.
    int index;
  } cases[] = {
      {kAlgorithmGroupCipher, "aes256-ctr", 7},
      {kAlgorithmGroupCipher, "AES256-CTR", 7},
      {kAlgorithmGroupCipher, "Rijndael-CBC@Lysator.Liu.Se", 10},
      {kAlgorithmGroupCipher, " aes256-ctr", -1},
      {kAlgorithmGroupCipher, "aes256", -1},
      {kAlgorithmGroupCipher, "aes256-ctrx", -1},
      {kAlgorithmGroupCipher, "", -1},
      {kAlgorithmGroupMac, "HMAC-RIPEMD160@OPENSSH.COM", 5},
      {kAlgorithmGroupMac, "aes128-cbc", -1},  // another group's name
      {kAlgorithmGroupUserAuth, "publickey", 2},
      {kAlgorithmGroupCompression, "ZLIB", 1},
      {9, "none", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAlgorithmIndex(c.group, c.name), c.index) << c.name;
}

TEST(Ssh2AlgorithmNames, DefaultsFillInTableOrderAndLeaveTheRestUnused) {
  // One buffer serves all four fills, so old values remain in it. After the cipher fill slot 6
  // holds 6; the MAC fill has only six names for seven slots and must itself write 0xFF there.
  // Leaving unused slots untouched would fail.
  uint8_t b[12];
  FillDefaultAlgorithmPrefs(b, 12, kAlgorithmGroupCipher);
  EXPECT_EQ(Bytes(b, 12), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFF}));
  FillDefaultAlgorithmPrefs(b, 7, kAlgorithmGroupMac);
  EXPECT_EQ(Bytes(b, 7), (std::vector<int>{0, 1, 2, 3, 4, 5, 0xFF}));
  // Fewer slots than names: the fill stops at the count it is given and keeps the first names of
  // the table.
  FillDefaultAlgorithmPrefs(b, 2, kAlgorithmGroupCipher);
  EXPECT_EQ(Bytes(b, 2), (std::vector<int>{0, 1}));
  FillDefaultAlgorithmPrefs(b, 3, 0);
  EXPECT_EQ(Bytes(b, 3), (std::vector<int>{0xFF, 0xFF, 0xFF}));
}

TEST(Ssh2AlgorithmNames, ParseKeepsKnownNamesInTheGivenOrder) {
  struct Case {
    const char* text;
    std::vector<int> expected;  // 11 cipher slots
  } cases[] = {
      // Capitals, an unknown name, and a known one.
      {"AES256-CTR,unknown-cipher,aes128-cbc", {7, 0}},
      {" aes128-cbc,aes192-cbc ", {}},  // blanks make names unknown
      {",,arcfour,,", {5}},
      {"3des-cbc,3des-cbc", {2, 2}},  // duplicates are kept
      {"", {}},
      // Twelve known names: the first eleven are kept.
      {"aes128-cbc,aes128-ctr,3des-cbc,blowfish-cbc,cast128-cbc,arcfour,aes192-ctr,aes256-ctr,aes192-cbc,"
       "aes256-cbc,rijndael-cbc@lysator.liu.se,aes128-cbc",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    // Left uninitialised, so the parser has to write all eleven slots, the unused ones included.
    uint8_t out[11];
    ParseAlgorithmPrefs(c.text, out, kAlgorithmGroupCipher, 11);
    std::vector<int> expected = c.expected;
    // The cases list only the used slots; the rest is padded with the unused mark. For the first
    // case that gives 7, 0 and nine times 0xFF: the unknown name between the two known ones leaves
    // no gap.
    expected.resize(11, 0xFF);
    EXPECT_EQ(Bytes(out, 11), expected) << c.text;
  }
  uint8_t two[2];
  // Three known names for two slots: zlib is 1 and none is 0, and the third name is dropped
  // because the record is full.
  ParseAlgorithmPrefs("zlib,none,zlib", two, kAlgorithmGroupCompression, 2);
  EXPECT_EQ(Bytes(two, 2), (std::vector<int>{1, 0}));
}

TEST(Ssh2AlgorithmNames, EditorListTextsAreTheTableOrder) {
  struct Case {
    // The count is the number of slots and may exceed the number of names: user authentication has
    // 5 slots for 4 names and MAC 7 for 6. The text then ends with the last name, without a
    // trailing comma.
    int group, count;
    const char16_t* text;
  } cases[] = {
      {kAlgorithmGroupUserAuth, 5, u"password,keyboard-interactive,publickey,hostbased"},
      {kAlgorithmGroupKeyExchange, 3,
       u"diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1"},
      {kAlgorithmGroupHostKey, 2, u"ssh-rsa,ssh-dss"},
      {kAlgorithmGroupCipher, 11,
       u"aes128-cbc,aes128-ctr,3des-cbc,blowfish-cbc,cast128-cbc,arcfour,aes192-ctr,aes256-ctr,aes192-cbc,"
       u"aes256-cbc,rijndael-cbc@lysator.liu.se"},
      {kAlgorithmGroupMac, 7,
       u"hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,hmac-ripemd160,hmac-ripemd160@openssh.com"},
      {kAlgorithmGroupCompression, 2, u"none,zlib"},
  };
  for (const Case& c : cases) {
    // Both strings start with other text to show that the call replaces their content instead of
    // appending to it.
    IKwWideString defaults(u"old"), all(u"old");
    BuildAlgorithmListTexts(c.group, c.count, defaults, all);
    EXPECT_EQ(std::u16string(defaults.GetString()), c.text);
    EXPECT_EQ(std::u16string(all.GetString()), c.text);
  }
  IKwWideString defaults(u"old"), all(u"old");
  BuildAlgorithmListTexts(kAlgorithmGroupCipher, 2, defaults, all);
  EXPECT_EQ(std::u16string(defaults.GetString()), u"aes128-cbc,aes128-ctr");
  // A group that does not exist still clears both strings, so the text of the call before does not
  // linger.
  BuildAlgorithmListTexts(42, 3, defaults, all);
  EXPECT_TRUE(defaults.IsEmpty() && all.IsEmpty());
}

TEST(SshNameList, MatchesWholeElementsIgnoringCase) {
  struct Case {
    std::string list;
    const char* name;
    bool found;
  } cases[] = {
      {"AES128-CBC,3des-cbc", "aes128-cbc", true},
      {"aes128-cbc ,3des-cbc", "aes128-cbc", false},  // a trailing blank does not match
      {"aes128-cbc-x,xaes128-cbc", "aes128-cbc", false},
      {"3des-cbc,aes128-cbc", "aes128-cbc", true},
      {",,aes128-cbc,", "aes128-cbc", true},
      {"", "aes128-cbc", false},
      {"aes128-cbc", "", false},
      {",,", "", false},
      {"aes128-cb", "aes128-cbc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNameInSshNameList(c.list, c.name), c.found) << c.list << " / " << c.name;
  // The list ends at its length, not at a NUL.
  std::string_view cut("aes128-cbc,3des-cbc", 8);
  // The view covers only "aes128-c", yet the bytes behind it go on to spell the full name. A match
  // here would mean the search had read past the view's end.
  EXPECT_FALSE(IsNameInSshNameList(cut, "aes128-cbc"));
}

// The outer order is the client's: for preferences 2, 0 against "aes128-cbc,3des-cbc" the result
// is 3des-cbc, although the server names it second. 0xFF ends the preferences, while another index
// outside the group, such as 200, is merely skipped. The result has the table's spelling, not the
// server's.
TEST(SshNameList, TheClientsOrderDecides) {
  struct Case {
    std::vector<uint8_t> prefs;
    std::string server;
    const char* chosen;  // null: no match
  } cases[] = {
      {{2, 0, 0xFF}, "aes128-cbc,3des-cbc", "3des-cbc"},
      {{0, 2, 0xFF}, "3des-cbc,aes128-cbc", "aes128-cbc"},
      {{7, 0xFF, 0}, "aes128-cbc", nullptr},  // stops at the first unused slot
      {{0xFF, 0, 0}, "aes128-cbc", nullptr},
      {{3, 4}, "aes256-ctr", nullptr},
      {{200, 9}, "aes256-cbc", "aes256-cbc"},  // an index outside the group is passed over
      {{10, 9}, "AES256-CBC,Rijndael-CBC@Lysator.liu.se", "rijndael-cbc@lysator.liu.se"},
  };
  for (const Case& c : cases) {
    const char* chosen = ChooseAlgorithm(int(c.prefs.size()), c.prefs.data(), kAlgorithmGroupCipher, c.server);
    // The two outcomes need different checks: a match is compared as text, while no match must be
    // a null pointer and not an empty string.
    if (c.chosen)
      EXPECT_STREQ(chosen, c.chosen) << c.server;
    else
      EXPECT_EQ(chosen, nullptr) << c.server;
  }
  // The second slot would match aes128-cbc, but a maximum of 1 keeps the choice from looking at
  // it.
  const uint8_t prefs[] = {2, 0};
  EXPECT_EQ(ChooseAlgorithm(1, prefs, kAlgorithmGroupCipher, "aes128-cbc"), nullptr);  // max counts
}

TEST(Ssh2AlgorithmPrefsReader, ProfileListsFillEveryGroup) {
  IKwXmlNode* ssh = new IKwXmlNode(u"SSH");
  auto set = [&](const char16_t* element, const char16_t* attribute, const char16_t* value) {
    // The tree starts bare, so the last argument has FindPath create the missing element. Later
    // calls for UserAuth add their attributes beside Methods.
    IKwXmlNode::FindPath(nullptr, element, ssh, true)->SetAttribute(attribute, value);
  };
  set(u"UserAuth", u"Methods", u"publickey,password");
  set(u"UserAuth", u"KeyFile_publickey", u"id_rsa");
  set(u"UserAuth", u"KeyFile_hostbased", u"host_key");
  set(u"KeyExchange", u"Methods", u"diffie-hellman-group-exchange-sha1");
  set(u"HostKeyType", u"Methods", u"SSH-DSS");
  set(u"Cipher", u"Methods", u"AES256-CTR,unknown,aes128-cbc");
  set(u"MAC", u"Methods", u"");         // empty: table order
  set(u"Compression", u"Other", u"x");  // no Methods: table order

  IKwSessionSettings settings;
  ReadSshAlgorithmPrefs(settings, ssh);
  // A reference, not a copy, so the checks after the second and third reads see the new values
  // through it.
  const IKwSsh2AlgorithmPrefs& p = settings.ssh2Prefs;
  EXPECT_EQ(Bytes(p.userAuth, 5), (std::vector<int>{2, 0, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(p.keyExchange, 3), (std::vector<int>{2, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(p.hostKey, 2), (std::vector<int>{1, 0xFF}));
  // Unknown names are dropped and the rest close up: AES256-CTR gives 7, aes128-cbc gives 0, and
  // the nine slots left are marked unused.
  EXPECT_EQ(Bytes(p.cipher, 11), (std::vector<int>{7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(p.mac, 7), (std::vector<int>{0, 1, 2, 3, 4, 5, 0xFF}));
  EXPECT_EQ(Bytes(p.compression, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::u16string(p.publicKeyFile.GetString()), u"id_rsa");
  EXPECT_EQ(std::u16string(p.hostBasedKeyFile.GetString()), u"host_key");

  // The payload sends each direction's list as the table spells it.
  IKwByteString payload;
  const uint8_t cookie[16] = {9};
  BuildKexInitPayload(p, cookie, payload);
  auto lists = KexInitLists(payload);
  EXPECT_EQ(lists[0], "diffie-hellman-group-exchange-sha1");
  EXPECT_EQ(lists[1], "ssh-dss");
  // Lists 2 and 3 are the two cipher directions. Both come from the one cipher record, so they are
  // equal, and the profile's capitals are gone because only indices were stored.
  EXPECT_EQ(lists[2], "aes256-ctr,aes128-cbc");
  EXPECT_EQ(lists[3], "aes256-ctr,aes128-cbc");

  // A second read replaces the key-file names, even with no element at all.
  IKwXmlNode* bare = new IKwXmlNode(u"SSH");
  // The same settings object is read into again, so anything the new element does not mention must
  // fall back to its default instead of keeping the earlier profile's value.
  ReadSshAlgorithmPrefs(settings, bare);
  EXPECT_TRUE(p.publicKeyFile.IsEmpty() && p.hostBasedKeyFile.IsEmpty());
  EXPECT_EQ(Bytes(p.cipher, 11), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A null element is accepted and gives table order, which other tests use to get a default
  // record.
  ReadSshAlgorithmPrefs(settings, nullptr);
  EXPECT_EQ(Bytes(p.userAuth, 5), (std::vector<int>{0, 1, 2, 3, 0xFF}));
  // The test owns both trees. The checks in between are EXPECTs, which do not leave the function,
  // so a failed one does not skip these calls.
  FreeXmlDocument(ssh);
  FreeXmlDocument(bare);
}

TEST(Ssh2KexInit, PayloadHoldsTheCookieTheListsAndTheFixedTail) {
  IKwSessionSettings settings;
  ReadSshAlgorithmPrefs(settings, nullptr);
  IKwSsh2AlgorithmPrefs& p = settings.ssh2Prefs;
  // Slot 1 held aes128-ctr, so the record now starts 0, 2, 2 and the list must name 3des-cbc twice
  // and aes128-ctr not at all.
  p.cipher[1] = 2;  // a duplicate is sent twice
  uint8_t cookie[16];
  for (int i = 0; i < 16; ++i) cookie[i] = uint8_t(0xA0 + i);
  IKwByteString payload;
  BuildKexInitPayload(p, cookie, payload);
  // Guards the direct reads below, which touch the first 17 bytes.
  ASSERT_GE(payload.length, 17);
  EXPECT_EQ(payload.Bytes()[0], 20);
  EXPECT_EQ(std::vector<uint8_t>(payload.Bytes() + 1, payload.Bytes() + 17), std::vector<uint8_t>(cookie, cookie + 16));
  auto lists = KexInitLists(payload);
  const std::string ciphers =
      "aes128-cbc,3des-cbc,3des-cbc,blowfish-cbc,cast128-cbc,arcfour,aes192-ctr,aes256-ctr,aes192-cbc,aes256-cbc,"
      "rijndael-cbc@lysator.liu.se";
  const std::string macs = "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,hmac-ripemd160,hmac-ripemd160@openssh.com";
  EXPECT_EQ(lists, (std::vector<std::string>{
                       "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1",
                       "ssh-rsa,ssh-dss", ciphers, ciphers, macs, macs, "none,zlib", "none,zlib", "", ""}));
  // The fixed part is 1 message number, 16 cookie bytes, ten 4-byte list lengths, 1 flag byte and
  // a 4-byte reserved word: 1 + 16 + 40 + 1 + 4 = 62. Ciphers, MACs and compression count twice,
  // once per direction; the language lists add nothing.
  EXPECT_EQ(size_t(payload.length), 62 + lists[0].size() + lists[1].size() +
                                        2 * (ciphers.size() + macs.size() + lists[6].size()));

  // A group of unknown names only gives an empty list.
  for (auto& b : p.cipher) b = 0xFF;
  // The payload string still holds the previous message, so this also shows that building starts
  // afresh: appended data would leave the old cipher list in place.
  BuildKexInitPayload(p, cookie, payload);
  EXPECT_EQ(KexInitLists(payload)[2], "");
}

TEST(Ssh2KexInit, ServerListsAreReadInFullOrRefused) {
  IKwByteString good = ServerKexInit(kTypicalServer);
  IKwSsh2KexInitLists lists;
  // The rest of the test relies on this message being accepted, since the refusals below come from
  // cutting it or changing a single byte.
  ASSERT_TRUE(ParseKexInitLists(good.Bytes(), size_t(good.length), lists));
  EXPECT_EQ(lists.keyExchange, kTypicalServer[0]);
  EXPECT_EQ(lists.hostKey, kTypicalServer[1]);
  EXPECT_EQ(lists.cipherOut, kTypicalServer[2]);
  EXPECT_EQ(lists.cipherIn, kTypicalServer[3]);
  EXPECT_EQ(lists.macOut, kTypicalServer[4]);
  EXPECT_EQ(lists.macIn, kTypicalServer[5]);
  EXPECT_EQ(lists.compressionOut, kTypicalServer[6]);
  EXPECT_EQ(lists.compressionIn, kTypicalServer[7]);

  // Every cut short of the whole message is refused.
  for (int32_t n = 0; n < good.length; ++n)
    EXPECT_FALSE(ParseKexInitLists(good.Bytes(), size_t(n), lists)) << n << " of " << good.length;

  // Each payload breaks one rule for the message. The last one has 17 bytes before the lists and
  // eight lists of 4 + 1 bytes, 57 in all, which is under the 62 that a message with ten empty
  // lists would take.
  struct Case {
    const char* what;
    IKwByteString payload;
  } bad[] = {
      {"compression list last", ServerKexInit(std::vector<std::string>(kTypicalServer.begin(), kTypicalServer.end() - 2),
                                              false)},
      {"no flag and reserved word", ServerKexInit(kTypicalServer, false)},
      {"empty compression list", ServerKexInit({"a", "b", "c", "d", "e", "f", "none", "", "", ""})},
      {"empty key-exchange list", ServerKexInit({"", "b", "c", "d", "e", "f", "g", "h", "", ""})},
      {"fewer than 62 bytes", ServerKexInit({"a", "b", "c", "d", "e", "f", "g", "h"}, false)},
  };
  for (Case& c : bad) EXPECT_FALSE(ParseKexInitLists(c.payload.Bytes(), size_t(c.payload.length), lists)) << c.what;

  // A list length past the end of the message.
  IKwByteString overlong = ServerKexInit(kTypicalServer);
  // Byte 17 is the top byte of the first list's length, right after the message number and cookie.
  // The length grows from 45 to 0x7F00002D, which is still positive as a signed 32-bit number, so
  // the parser has to compare it with the bytes that remain.
  overlong.buffer[17] = 0x7F;
  EXPECT_FALSE(ParseKexInitLists(overlong.Bytes(), size_t(overlong.length), lists));
  // Another message number.
  good.buffer[0] = 21;
  // The full length is passed and only the first byte differs from the message accepted above, so
  // the refusal can come only from the message number.
  EXPECT_FALSE(ParseKexInitLists(good.Bytes(), size_t(good.length), lists));
}
