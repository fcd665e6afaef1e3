/*
 * Exercises the agent's in-memory key list: adding, finding, looking up, removing and wiping
 * entries, formatting fingerprints and building the identity lists for SSH1 and SSH2. Test data
 * lives in Entry objects, which RequestFor turns into requests for Add. Kinds then reads the list
 * from its head and checks the back links on the way. The fingerprint test compares results with
 * ssh-keygen and puttygen, so both programs have to be installed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include "key_fixtures.h"
#include "ssh/trust/agent_key_list.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

struct Entry {
  std::string kind;
  std::vector<uint8_t> id;
  std::vector<uint8_t> secret;
};

// The request only borrows the entry's buffers, so the entry must stay alive and unchanged while
// the request is in use.
IKwAgentRequest RequestFor(const Entry& e) {
  IKwAgentRequest r;
  r.kind = e.kind.c_str();
  r.id = e.id.data();
  r.idLength = static_cast<int32_t>(e.id.size());
  r.secret = e.secret.data();
  r.secretLength = static_cast<int32_t>(e.secret.size());
  return r;
}

// Returns the kinds from newest to oldest. Each step also checks that the next entry points back
// to this one, so calling it just for that check is useful.
std::vector<std::string> Kinds(const IKwAgentKeyList& store) {
  std::vector<std::string> kinds;
  for (const IKwAgentKey* e = store.head; e; e = e->next) {
    kinds.push_back(e->kind.GetString());
    if (e->next) {
      EXPECT_EQ(e->next->prev, e);
    }
  }
  if (store.head) {
    EXPECT_EQ(store.head->prev, nullptr);
  }
  return kinds;
}

// Narrows each UTF-16 unit to one char, which is right only for ASCII text such as fingerprints
// and the names used here.
std::string Utf8(const IKwWideString& text) { return std::string(text.GetString(), text.GetString() + text.length); }

}  // namespace

TEST(AgentKeyList, AddsNewestFirstAndRefusesDuplicatesAndIncompleteEntries) {
  IKwAgentKeyList store;
  Entry a{"ssh-rsa", {1, 2, 3}, {9, 9}};
  // Same id as the first entry but another kind: both are accepted, since kind and id together
  // identify an entry.
  Entry b{"ssh-password", {1, 2, 3}, {'p', 'w'}};
  IKwAgentRequest ra = RequestFor(a);
  ra.comment = u"comment";
  ra.fileName = u"id_rsa";
  IKwAgentKey* added = store.Add(ra);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Utf8(added->text1), "comment");
  EXPECT_EQ(Utf8(added->text2), "id_rsa");
  ASSERT_NE(store.Add(RequestFor(b)), nullptr);
  EXPECT_EQ(Kinds(store), (std::vector<std::string>{"ssh-password", "ssh-rsa"}));

  EXPECT_EQ(store.Add(RequestFor(a)), nullptr);  // no replacement
  EXPECT_EQ(Kinds(store).size(), 2u);

  struct Bad {
    const char* why;
    IKwAgentRequest request;
  };
  Entry c{"ssh-dss", {7}, {8}};
  std::vector<Bad> bad;
  // Each request starts out complete and then loses one field. This key is not in the list, so a
  // refusal cannot come from the duplicate check.
  for (int i = 0; i < 6; ++i) bad.push_back({"", RequestFor(c)});
  bad[0].why = "no kind", bad[0].request.kind = nullptr;
  bad[1].why = "empty kind", bad[1].request.kind = "";
  bad[2].why = "no id", bad[2].request.id = nullptr;
  bad[3].why = "id length 0", bad[3].request.idLength = 0;
  bad[4].why = "no secret", bad[4].request.secret = nullptr;
  bad[5].why = "negative secret length", bad[5].request.secretLength = -1;
  for (const Bad& x : bad) EXPECT_EQ(store.Add(x.request), nullptr) << x.why;
  EXPECT_EQ(Kinds(store).size(), 2u);
}

TEST(AgentKeyList, FindMatchesKindWithCaseAndTheWholeId) {
  IKwAgentKeyList store;
  Entry a{"ssh-rsa", {1, 2, 3, 4}, {9}};
  ASSERT_NE(store.Add(RequestFor(a)), nullptr);
  const uint8_t id[] = {1, 2, 3, 4};
  EXPECT_NE(store.Find("ssh-rsa", id, 4), nullptr);
  EXPECT_EQ(store.Find("SSH-RSA", id, 4), nullptr);
  EXPECT_EQ(store.Find("ssh-rs", id, 4), nullptr);
  EXPECT_EQ(store.Find("ssh-rsa", id, 3), nullptr);  // a shorter id that is a prefix
  EXPECT_EQ(store.Find("ssh-rsa", id, 0), nullptr);
  EXPECT_EQ(store.Find("", id, 4), nullptr);
}

TEST(AgentKeyList, RemoveKeepsTheLinksWhole) {
  IKwAgentKeyList store;
  std::vector<Entry> entries = {{"ssh-rsa", {1}, {1}}, {"ssh-rsa", {2}, {2}}, {"ssh-rsa", {3}, {3}}};
  for (const Entry& e : entries) ASSERT_NE(store.Add(RequestFor(e)), nullptr);
  // Reads the first id byte of each entry, which is enough to tell these one-byte ids apart.
  auto ids = [&] {
    std::vector<int> out;
    Kinds(store);  // checks the back links
    for (const IKwAgentKey* e = store.head; e; e = e->next) out.push_back(e->id[0]);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1}));
  const uint8_t two = 2, three = 3, one = 1;
  // The three removals that hit cover an entry with two neighbours, the head with a successor, and
  // a sole entry that must leave the head null.
  store.Remove("ssh-rsa", &two, 1);  // middle
  EXPECT_EQ(ids(), (std::vector<int>{3, 1}));
  store.Remove("ssh-rsa", &three, 1);  // head
  EXPECT_EQ(ids(), (std::vector<int>{1}));
  store.Remove("ssh-rsa", &two, 1);  // absent
  store.Remove("ssh-rsa", &one, 1);  // the only one
  EXPECT_EQ(store.head, nullptr);
}

TEST(AgentKeyList, LookupHandsOutACopyThatOutlivesTheEntry) {
  IKwAgentKeyList store;
  Entry a{"ssh-password", std::vector<uint8_t>(16, 0xC5), {'s', 'e', 'c', 'r', 'e', 't'}};
  ASSERT_NE(store.Add(RequestFor(a)), nullptr);
  // Only kind and id are filled in; Lookup supplies the secret and its length.
  IKwAgentRequest request;
  request.kind = "ssh-password";
  request.id = a.id.data();
  request.idLength = 16;
  ASSERT_TRUE(store.Lookup(request));
  // A pointer into the entry would dangle after the removal below, so the secret must sit in a
  // buffer of its own.
  EXPECT_NE(request.secret, store.head->secret);
  store.Remove("ssh-password", a.id.data(), 16);  // the user removes it in the dialog
  ASSERT_EQ(request.secretLength, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.secret), 6), "secret");

  IKwAgentRequest missing;
  missing.kind = "ssh-password";
  missing.id = a.id.data();
  missing.idLength = 16;
  EXPECT_FALSE(store.Lookup(missing));
  EXPECT_EQ(missing.secret, nullptr);
}

TEST(AgentKeyList, WipeZeroesIdAndSecret) {
  IKwAgentKeyList store;
  Entry a{"ssh-rsa", {1, 2, 3}, {4, 5, 6, 7}};
  IKwAgentKey* e = store.Add(RequestFor(a));
  ASSERT_NE(e, nullptr);
  // Wiping must leave both buffers allocated and the pointers in place, because the checks below
  // read through them.
  WipeAgentKey(*e);
  EXPECT_EQ(std::vector<uint8_t>(e->id, e->id + 3), std::vector<uint8_t>(3, 0));
  EXPECT_EQ(std::vector<uint8_t>(e->secret, e->secret + 4), std::vector<uint8_t>(4, 0));
}

TEST(AgentKeyList, FingerprintsMatchTheKeyTools) {
  TempDir dir;
  IKwAgentKeyList store;

  // A password entry: MD5 of its 16-byte cache key.
  Entry password{"ssh-password", std::vector<uint8_t>(16), {1}};
  // Gives the bytes 0x00, 0x11, 0x22 up to 0xFF (15 * 17 = 255), all different, so a swapped or
  // skipped byte changes the digest.
  for (int i = 0; i < 16; ++i) password.id[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 17);
  uint8_t digest[16];
  MD5(password.id.data(), 16, digest);
  IKwByteString expected;
  FormatMd5Fingerprint(expected, digest);
  IKwWideString text;
  // Add returns null for a refused entry, so dereferencing it relies on each key in this test
  // being complete and new to the list.
  FormatAgentKeyFingerprint(text, *store.Add(RequestFor(password)));
  EXPECT_EQ(text.length, kMd5FingerprintLength);
  EXPECT_EQ(Utf8(text), expected.GetString());

  // An SSH2 key: the fingerprint of its public blob, as ssh-keygen shows it.
  std::string pem = MakeSshKeygenKey(dir, "id_rsa", "rsa", 1024);
  std::istringstream pub(ReadWholeFile(pem + ".pub"));
  std::string type, base64;
  // The .pub line holds the type, the base64 blob and a comment; the first two words are enough.
  pub >> type >> base64;
  Entry key{"ssh-rsa", std::vector<uint8_t>(base64.size()), {1}};
  int n = EVP_DecodeBlock(key.id.data(), reinterpret_cast<const uint8_t*>(base64.data()),
                          static_cast<int>(base64.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes. With "==" at the end, find_last_not_of
  // gives size - 3, so size - (size - 3) - 1 = 2 bytes are cut off.
  key.id.resize(static_cast<size_t>(n) - (base64.size() - base64.find_last_not_of('=') - 1));
  FormatAgentKeyFingerprint(text, *store.Add(RequestFor(key)));
  std::string listed = MustRun("ssh-keygen -l -E md5 -f " + ShellQuote(pem + ".pub"));
  // The prefix and the trailing space make sure the whole fingerprint matches, not just a part of
  // it.
  EXPECT_NE(listed.find("MD5:" + Utf8(text) + " "), std::string::npos) << listed;

  // An SSH1 key: MD5 over n then e, as puttygen shows it.
  std::string passphrase = dir.write("pass", "");
  std::string rsa1 = dir.file("identity");
  MustRun("puttygen -q -t rsa1 -b 1024 -o " + ShellQuote(rsa1) + " --new-passphrase " + ShellQuote(passphrase) +
          " </dev/null");
  std::istringstream numbers(MustRun("puttygen " + ShellQuote(rsa1) + " -O public </dev/null"));
  std::string bits, e, m;
  // The public line gives the bit count, the exponent and the modulus in decimal, hence BN_dec2bn.
  numbers >> bits >> e >> m;
  RsaPtr rsa(RSA_new());
  BIGNUM *bn = nullptr, *be = nullptr;
  BN_dec2bn(&bn, m.c_str());
  BN_dec2bn(&be, e.c_str());
  // The RSA object takes over both numbers, so they are not freed here. A public key needs no
  // private exponent.
  RSA_set0_key(rsa.get(), bn, be, nullptr);
  IKwMemBlock blob;
  int32_t blobLength = EncodeSsh1PublicKeyBlob(rsa.get(), blob);
  Entry ssh1{"ssh-rsa1", std::vector<uint8_t>(blob.data, blob.data + blobLength), {1}};
  FormatAgentKeyFingerprint(text, *store.Add(RequestFor(ssh1)));
  std::string shown = MustRun("puttygen " + ShellQuote(rsa1) + " -l -E md5 </dev/null");
  EXPECT_NE(shown.find(" " + Utf8(text) + " "), std::string::npos) << shown;
}

TEST(AgentKeyList, IdentityListsCountTheirKeysNewestFirst) {
  IKwAgentKeyList store;
  // Two SSH2 keys, one SSH1 key and one password, so each list has to leave out the kinds that do
  // not belong to it.
  std::vector<Entry> entries = {{"ssh-rsa", {0xA1}, {1}},
                                {"ssh-rsa1", {0xB1, 0xB2}, {1}},
                                {"ssh-password", std::vector<uint8_t>(16, 1), {1}},
                                {"ssh-dss", {0xC1}, {1}}};
  for (const Entry& e : entries) ASSERT_NE(store.Add(RequestFor(e)), nullptr);

  IKwByteBuffer ssh2;
  ssh2.AppendByte(0xEE);  // lists are appended after what the buffer holds
  EXPECT_EQ(store.BuildSsh2IdentityList(ssh2), 2);
  // After the 0xEE come the count 2, then per key a four-byte length, the id and four zero bytes.
  // The newest key, 0xC1, precedes 0xA1.
  EXPECT_EQ(std::vector<uint8_t>(ssh2.data, ssh2.data + ssh2.length),
            (std::vector<uint8_t>{0xEE, 0, 0, 0, 2, 0, 0, 0, 1, 0xC1, 0, 0, 0, 0, 0, 0, 0, 1, 0xA1, 0, 0, 0, 0}));

  IKwByteBuffer ssh1;
  EXPECT_EQ(store.BuildSsh1IdentityList(ssh1), 1);
  // Here the id follows the count directly, with no length before it: 0xB1 0xB2, then four zero
  // bytes.
  EXPECT_EQ(std::vector<uint8_t>(ssh1.data, ssh1.data + ssh1.length),
            (std::vector<uint8_t>{0, 0, 0, 1, 0xB1, 0xB2, 0, 0, 0, 0}));

  IKwAgentKeyList empty;
  IKwByteBuffer none;
  EXPECT_EQ(empty.BuildSsh2IdentityList(none), 0);
  // Even an empty list writes its four-byte count.
  EXPECT_EQ(none.length, 4);
}
