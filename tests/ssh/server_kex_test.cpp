// The server role of the key exchange against a scripted client: each
// method answers with a reply whose signature covers a hash the test builds
// on its own (the client's values first, the request sizes as received),
// the keys land in the server's directions, a client value outside
// 1 < e < p - 1 ends the exchange, and so does any missing piece of the
// server's own key.

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <string>
#include <vector>

#include "bignum_fixtures.h"
#include "kex_test_server.h"
#include "server_kex_rig.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/kex/dh_client_messages.h"
#include "ssh/kex/dh_group.h"
#include "ssh/kex/dh_messages.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_key_derivation.h"
#include "support/hex_text.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Each byte becomes one UTF-16 unit with no decoding, so an ASCII path comes through intact while
// a UTF-8 path with other characters would name a different file.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Returns the 20 raw digest bytes rather than hex, because the result is compared with the session
// identifier and handed to the signature check as it is.
std::string Sha1(const std::string& data) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof(d));
}

// Serves the client's role twice: e = g^x mod p before the exchange, and K = f^x mod p once the
// reply is in. With small numbers, base 5, exponent 3 and p 23 give 125 mod 23 = 10.
BignumPtr ModExp(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* p) {
  BignumPtr r(BN_new());
  BnCtxPtr ctx(BN_CTX_new());
  BN_mod_exp(r.get(), base, exponent, p, ctx.get());
  return r;
}

// The tests compare a case's method with these strings to choose the group and the message
// numbers, and pass the same string to the rig, so the spelling must be the exact SSH method name.
const std::string kGroup1 = "diffie-hellman-group1-sha1";
const std::string kGroup14 = "diffie-hellman-group14-sha1";
const std::string kGroupExchange = "diffie-hellman-group-exchange-sha1";

// The host keys are made once and shared by the tests of this suite, so a test must leave them
// unchanged. A case that needs mismatched keys builds its own IKwSsh2ServerHostKeys from the key
// files instead.
class ServerKex : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Assigned before Make runs, so that TearDownTestSuite still has the object to delete when
    // making the keys fails.
    keys_ = new KexTestHostKeys;
    std::string error;
    if (!keys_->Make(&error)) FAIL() << error;
  }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }
  static KexTestHostKeys* keys_;
};

KexTestHostKeys* ServerKex::keys_ = nullptr;

}  // namespace

// Plays the client for each row: the messages are queued up front, the server runs to its end, and
// then K, the hash and the keys are worked out again from x and the reply alone. The server's own
// exponent is not needed for that.
TEST_F(ServerKex, EachMethodAnswersWithAHashTheClientCanCheck) {
  // The group expected in each group-exchange answer, whatever sizes were asked for: both the
  // 1024-1536 row and the 4096-8192 row must get this one.
  IKwDhGroup g14;
  ASSERT_TRUE(CreateDhGroup14Params(g14));
  struct Case {
    std::string what, kex, hostKey;
    std::string request;  // group exchange: the client's request message
    // The sizes the hash must hold ahead of p and g. Empty for the fixed groups, whose hash has no
    // group part.
    std::string hashedSizes;
  } cases[] = {
      {"group 1", kGroup1, "ssh-rsa", "", ""},
      {"group 14", kGroup14, "ssh-dss", "", ""},
      // A range below 2048 bits still gets group 14; the hash carries the
      // sizes as the client sent them.
      {"request 1024-1536", kGroupExchange, "ssh-rsa", "\x22" + Uint32Of(1024) + Uint32Of(1536) + Uint32Of(1536),
       Uint32Of(1024) + Uint32Of(1536) + Uint32Of(1536)},
      {"request 4096-8192", kGroupExchange, "ssh-dss", "\x22" + Uint32Of(4096) + Uint32Of(8192) + Uint32Of(8192),
       Uint32Of(4096) + Uint32Of(8192) + Uint32Of(8192)},
      // The old request carries only n, and only n enters the hash.
      {"old request", kGroupExchange, "ssh-rsa", "\x1e" + Uint32Of(2048), Uint32Of(2048)},
      // Sizes cut short read as 0 from the short one on.
      {"short request", kGroupExchange, "ssh-dss", "\x22" + Uint32Of(2048) + std::string(2, '\0'),
       Uint32Of(2048) + Uint32Of(0) + Uint32Of(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerKexRig rig(c.hostKey);
    IKwDhGroup group;
    // A group exchange also takes the group 14 branch. The script has to hold e before the server
    // has named its group, so the client works in the group it knows will be offered.
    ASSERT_TRUE(c.kex == kGroup1 ? CreateDhGroup1Params(group) : CreateDhGroup14Params(group));
    const BIGNUM* p = group.p.get();
    BignumPtr x(BN_new());
    // The top bit is forced on, so x is at least 2^255 yet far below the order of g in either
    // group. That keeps e away from 1 and p - 1, which the server would refuse.
    ASSERT_TRUE(BN_rand(x.get(), 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
    BignumPtr e = ModExp(group.g.get(), x.get(), p);
    const bool gex = c.kex == kGroupExchange;
    // The request has to be queued ahead of the init message, because the server answers it with
    // the group before it reads e.
    if (gex) rig.fromClient.push_back(c.request);
    rig.fromClient.push_back(std::string(1, char(gex ? kMsgKexDhGexInit : kMsgKexDhInit)) + MpintOf(e.get()));
    ASSERT_TRUE(rig.Run(c.kex, &keys_->keys()));

    // What went to the client: the group (group exchange), then the reply.
    ASSERT_EQ(rig.toClient.size(), gex ? 2u : 1u);
    // Enters the hash between the host-key blob and e. A three-size request gives 12 bytes of
    // sizes followed by the mpints of p and g, the old request gives 4 bytes and the same mpints,
    // and a fixed group leaves it empty.
    std::string groupPart;
    if (gex) {
      std::string expectedGroup = MpintOf(g14.p.get()) + MpintOf(g14.g.get());
      EXPECT_EQ(rig.toClient[0], char(kMsgKexDhGexGroup) + expectedGroup);
      groupPart = c.hashedSizes + expectedGroup;
    }
    const std::string& reply = rig.toClient.back();
    ASSERT_EQ(uint8_t(reply[0]), gex ? kMsgKexDhGexReply : kMsgKexDhReply);
    IKwDhReply r;
    // The parser takes the body without its message number, hence the step of one byte and the
    // length less one.
    ASSERT_TRUE(ParseDhReply(reinterpret_cast<const uint8_t*>(reply.data()) + 1, reply.size() - 1, r));
    std::string blob(reinterpret_cast<const char*>(r.hostKeyBlob), r.hostKeyBlobLength);
    std::vector<uint8_t> own = keys_->Blob(c.hostKey);
    // Checked apart from the signature: a reply that carried some other key with a matching
    // signature would pass the verification below.
    EXPECT_EQ(blob, std::string(own.begin(), own.end()));
    // An f of 1 would make K equal to 1 whatever x is, so the client's side holds f to the same
    // open range as the server holds e.
    ASSERT_TRUE(IsValidDhPublicValue(r.f.get(), p));
    // f^x and the server's e^y are both g^(xy) mod p, so the two sides reach the same K without
    // either exponent being sent.
    BignumPtr K = ModExp(r.f.get(), x.get(), p);

    // The client's hash: its own line and KEXINIT first.
    std::string H = Sha1(SshStringOf(kRigClientLine) + SshStringOf(kRigServerLine) + SshStringOf(RigClientKexInit()) +
                         SshStringOf(RigServerKexInit()) + SshStringOf(blob) + groupPart + MpintOf(e.get()) +
                         MpintOf(r.f.get()) + MpintOf(K.get()));
    auto verifier = CreateHostKey(c.hostKey.c_str());
    ASSERT_TRUE(verifier->ReadBlob(r.hostKeyBlob, r.hostKeyBlobLength));
    EXPECT_EQ(verifier->VerifySignature(r.signature, r.signatureLength, reinterpret_cast<const uint8_t*>(H.data()),
                                        H.size()),
              1);
    // In the first exchange of a connection the session identifier is the exchange hash itself.
    // The string is built with an explicit length because a hash may contain zero bytes.
    EXPECT_EQ(std::string(rig.keySet.sessionId.GetString(), size_t(rig.keySet.sessionId.length)), H);

    // The client's objects, keyed from the same hash, talk to the server's:
    // its outgoing direction is the server's incoming one.
    std::string kField = MpintOf(K.get());
    // H is given twice, as the exchange hash and as the session identifier. K goes in as its mpint
    // with the length field, the same bytes that were hashed into H.
    IKwSsh2DerivationInput in{reinterpret_cast<const uint8_t*>(H.data()),   H.size(),
                              reinterpret_cast<const uint8_t*>(kField.data()), kField.size(),
                              reinterpret_cast<const uint8_t*>(H.data()),   H.size()};
    // These names have to match the algorithms the rig sets up when it is given a host-key type
    // alone, or the two ends could not read each other.
    auto clientOut = CreateCipher("aes256-cbc"), clientIn = CreateCipher("aes256-cbc");
    auto clientOutMac = CreateMac("hmac-sha1"), clientInMac = CreateMac("hmac-sha1");
    ASSERT_TRUE(DeriveClientCipherKeys(in, *clientOut, *clientIn));
    ASSERT_TRUE(DeriveClientMacKeys(in, *clientOutMac, *clientInMac));
    // 64 bytes are four AES blocks; CBC without padding takes whole multiples of 16.
    std::vector<uint8_t> plain(64, 0x42), wire(64), back(64);
    // Each of the four ciphers handles a single buffer, so both ends of a direction start from the
    // derived IV. Another call on one end alone would put the CBC chains out of step.
    ASSERT_TRUE(clientOut->Crypt(wire.data(), plain.data(), plain.size()));
    ASSERT_TRUE(rig.keySet.incoming.cipher->Crypt(back.data(), wire.data(), wire.size()));
    EXPECT_EQ(back, plain);
    ASSERT_TRUE(rig.keySet.outgoing.cipher->Crypt(wire.data(), plain.data(), plain.size()));
    ASSERT_TRUE(clientIn->Crypt(back.data(), wire.data(), wire.size()));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(ToHex(rig.keySet.incoming.mac->key, 20), ToHex(clientOutMac->key, 20));
    EXPECT_EQ(ToHex(rig.keySet.outgoing.mac->key, 20), ToHex(clientInMac->key, 20));
  }
}

// The range is tried at both edges: 2 and p - 2 are the outermost values accepted, while 1 and p -
// 1 are already refused. The last rows hold bodies that do not form a positive mpint at all.
TEST_F(ServerKex, ClientValuesOutsideTheOpenRangeEndTheExchange) {
  IKwDhGroup group;
  ASSERT_TRUE(CreateDhGroup14Params(group));
  const BIGNUM* p = group.p.get();
  BignumPtr zero(BN_new());
  BN_zero(zero.get());
  struct Case {
    // The body is what follows the message number. Zero as an mpint is a bare length field of 0,
    // and the bytes 80 05 read as negative because their top bit is set.
    std::string what, kex, body;
    bool accepted;
  } cases[] = {
      {"0", kGroup14, MpintOf(zero.get()), false},
      {"1", kGroup14, MpintOf(BN_value_one()), false},
      {"2", kGroup14, MpintOf(BignumPlus(BN_value_one(), 1).get()), true},
      {"p - 2", kGroup14, MpintOf(BignumPlus(p, -2).get()), true},
      {"p - 1", kGroup14, MpintOf(BignumPlus(p, -1).get()), false},
      {"p", kGroup14, MpintOf(p), false},
      {"p + 1", kGroup14, MpintOf(BignumPlus(p, 1).get()), false},
      {"p - 1 in a group exchange", kGroupExchange, MpintOf(BignumPlus(p, -1).get()), false},
      {"negative", kGroup14, SshStringOf("\x80\x05"), false},
      {"an empty body", kGroup14, "", false},
      {"a cut length field", kGroup14, std::string("\x00\x00\x01", 3), false},
      {"a length past the message", kGroup14, Uint32Of(9) + "\x05\x06", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerKexRig rig("ssh-rsa");
    bool gex = c.kex == kGroupExchange;
    // The server answers with group 14 here too, so p - 1 taken from that group is the right edge
    // value for this row.
    if (gex) rig.fromClient.push_back("\x22" + Uint32Of(1024) + Uint32Of(2048) + Uint32Of(8192));
    rig.fromClient.push_back(std::string(1, char(gex ? kMsgKexDhGexInit : kMsgKexDhInit)) + c.body);
    // In a group exchange the group message goes out before e is read, so a refused e leaves one
    // message sent there and none with a fixed group.
    EXPECT_EQ(rig.Run(c.kex, &keys_->keys()), c.accepted);
    // A refused value gets no reply at all.
    EXPECT_EQ(rig.toClient.size(), size_t(gex) + (c.accepted ? 1 : 0));
  }
}

TEST_F(ServerKex, AnythingMissingOfTheOwnKeyEndsTheExchange) {
  BignumPtr two(BN_new());
  BN_set_word(two.get(), 2);
  // With group 1 the byte 0x1e is the plain init message; in a group exchange it opens the old
  // request. The value 2 is inside the accepted range, so e itself is not what ends these
  // exchanges.
  const std::string init = "\x1e" + MpintOf(two.get());
  auto load = [](IKwPrivateKeyFile& holder, const std::string& path) {
    ASSERT_TRUE(LoadPrivateKeyFile(holder, nullptr, nullptr, nullptr, Wide(path).c_str()));
  };
  // Adds the suffix itself, so both helpers are given the path of the private key.
  auto read = [](IKwPublicKeyFile& file, const std::string& path) {
    ASSERT_TRUE(ReadPublicKeyFile(file, Wide(path + ".pub").c_str()));
  };
  const std::string rsa = keys_->PrivatePath("ssh-rsa"), dsa = keys_->PrivatePath("ssh-dss");

  // Only the RSA pair, asked for DSA.
  IKwSsh2ServerHostKeys rsaOnly;
  load(rsaOnly.rsaPrivate, rsa);
  read(rsaOnly.rsaPublic, rsa);
  // The RSA slots holding DSA material.
  IKwSsh2ServerHostKeys dsaBlobInRsaSlot;
  load(dsaBlobInRsaSlot.rsaPrivate, rsa);
  read(dsaBlobInRsaSlot.rsaPublic, dsa);
  // The mirror of the case above: here the public blob fits the slot and the private key does not,
  // so a check of one half alone would let one of the two cases through.
  IKwSsh2ServerHostKeys dsaKeyInRsaSlot;
  load(dsaKeyInRsaSlot.rsaPrivate, dsa);
  read(dsaKeyInRsaSlot.rsaPublic, rsa);

  struct Case {
    std::string what, hostKey;
    IKwSsh2ServerHostKeys* keys;
    // A plain function pointer, so the lambdas below can capture nothing and work on the rig they
    // are given. Null leaves the rig as it was built.
    void (*spoil)(ServerKexRig&);
  } cases[] = {
      {"the negotiated type has no key", "ssh-dss", &rsaOnly, nullptr},
      {"a public blob of the other type", "ssh-rsa", &dsaBlobInRsaSlot, nullptr},
      {"a private key of the other type", "ssh-rsa", &dsaKeyInRsaSlot, nullptr},
      {"no host keys at all", "ssh-rsa", nullptr, nullptr},
      {"no host-key object", "ssh-rsa", &keys_->keys(), [](ServerKexRig& r) { r.keySet.hostKey.reset(); }},
      {"no client line", "ssh-rsa", &keys_->keys(), [](ServerKexRig& r) { r.transport.V_S = nullptr; }},
      {"no outgoing MAC", "ssh-rsa", &keys_->keys(), [](ServerKexRig& r) { r.keySet.outgoing.mac.reset(); }},
      {"no init message", "ssh-rsa", &keys_->keys(), [](ServerKexRig& r) { r.fromClient.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerKexRig rig(c.hostKey);
    rig.fromClient.push_back(init);
    // Has to come after the init message is queued: the last case clears the queue, and a later
    // push would put the message back.
    if (c.spoil) c.spoil(rig);
    EXPECT_FALSE(rig.Run(kGroup1, c.keys));
    // Nothing may have been sent by the time the exchange ends, not even a reply without a valid
    // signature.
    EXPECT_TRUE(rig.toClient.empty());
  }
  // The same rig with the shared keys succeeds, so each case above failed
  // for its own reason.
  ServerKexRig rig("ssh-dss");
  rig.fromClient.push_back(init);
  EXPECT_TRUE(rig.Run(kGroup1, &keys_->keys()));
}

TEST(DhClientMessages, InitValueIsReadWithinTheMessageAndKeptAsReceived) {
  // e with a needless leading zero: read as 0x0105, kept with the zero.
  const std::string body = Uint32Of(3) + std::string("\x00\x01\x05", 3) + "trailing";
  IKwDhInit init;
  ASSERT_TRUE(ParseDhInit(reinterpret_cast<const uint8_t*>(body.data()), body.size(), init));
  // The three value bytes 00 01 05 read as 261, the same number that 01 05 would give.
  EXPECT_TRUE(BN_is_word(init.e.get(), 0x0105));
  // Four length bytes and three value bytes are kept and the trailing text is left out. The hash
  // needs this form: writing 261 afresh would give a length of 2 and two bytes, and the client's
  // hash would no longer match.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(init.eField.data()), init.eField.size()), body.substr(0, 7));
  // Lengths 0 to 3 cut the length field, 4 to 6 cut the value it announces.
  for (size_t n = 0; n < 7; ++n) {
    IKwDhInit cut;
    EXPECT_FALSE(ParseDhInit(reinterpret_cast<const uint8_t*>(body.data()), n, cut)) << n;
  }
  // Complete fields refused for their value: an empty mpint is zero, and the other two have the
  // top bit of the first byte set, which makes them negative.
  for (const std::string& bad : {Uint32Of(0), Uint32Of(1) + "\x80", Uint32Of(2) + "\xFF\x01"}) {
    IKwDhInit refused;
    EXPECT_FALSE(ParseDhInit(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), refused)) << ToHex(
        std::vector<uint8_t>(bad.begin(), bad.end()));
  }
}

TEST(DhClientMessages, GroupRequestSizesReadAsZeroOnceShort) {
  struct Case {
    std::string message;
    bool ok;
    uint32_t min, n, max;
    // Twelve bytes for the three-size request and four for the old one, however short the message
    // was. Three leftover bytes 00 00 08 count as 0, not as 8.
    std::string hashPart;
  } cases[] = {
      {"\x22" + Uint32Of(1024) + Uint32Of(1536) + Uint32Of(2048), true, 1024, 1536, 2048,
       Uint32Of(1024) + Uint32Of(1536) + Uint32Of(2048)},
      {"\x22" + Uint32Of(1024) + Uint32Of(1536) + std::string("\x00\x00\x08", 3), true, 1024, 1536, 0,
       Uint32Of(1024) + Uint32Of(1536) + Uint32Of(0)},
      {"\x22" + Uint32Of(1024) + std::string(2, '\0'), true, 1024, 0, 0, Uint32Of(1024) + Uint32Of(0) + Uint32Of(0)},
      {"\x22", true, 0, 0, 0, Uint32Of(0) + Uint32Of(0) + Uint32Of(0)},
      {"\x1e" + Uint32Of(2048) + "more", true, 0, 2048, 0, Uint32Of(2048)},
      {std::string("\x1e\x00\x08", 3), true, 0, 0, 0, Uint32Of(0)},
      {"\x20" + Uint32Of(2048), false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToHex(std::vector<uint8_t>(c.message.begin(), c.message.end())));
    IKwDhGexRequest r;
    ASSERT_EQ(ParseDhGexRequest(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size(), r), c.ok);
    // A message of another number, or an empty one, is refused, and its fields are then not looked
    // at.
    if (!c.ok) continue;
    EXPECT_EQ(r.code, uint8_t(c.message[0]));
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.n, c.n);
    EXPECT_EQ(r.max, c.max);
    // The hash part is not a slice of the message: a request with 1024 and two stray bytes still
    // gives 12 bytes here, with zeros for the sizes that were short.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.hashPart), r.hashPartLength), c.hashPart);
  }
}
