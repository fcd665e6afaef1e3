// The pieces of the Diffie-Hellman exchange that need no server: mpint
// encoding, the group checks, the private exponent sizes, the bounded
// reading of the server's messages and the key derivation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/sha.h>

#include "bignum_fixtures.h"
#include "ssh/kex/dh_group.h"
#include "ssh/kex/dh_messages.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/kex/ssh2_key_derivation.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/codec/ssh2_mpint.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// An odd number of exactly `bits` bits.
BignumPtr OddOfBits(int bits) {
  BignumPtr n(BN_new());
  // Setting just the top and the lowest bit gives 2^(bits - 1) + 1. That fixes size and parity but
  // does not make a prime, so it suits checks that look at those two properties.
  BN_set_bit(n.get(), bits - 1);
  BN_set_bit(n.get(), 0);
  return n;
}

// A reply body: string K_S, mpint f, string signature.
std::vector<uint8_t> ReplyBody(const std::string& blob, const std::vector<uint8_t>& fMagnitude,
                               const std::string& signature) {
  IKwByteString b;
  SshWriter w(b);
  w.PutString(blob);
  // The bytes of f go in exactly as given, without mpint rules, so a test can send a leading zero
  // or an empty number.
  w.PutString(fMagnitude.data(), fMagnitude.size());
  w.PutString(signature);
  return std::vector<uint8_t>(b.Bytes(), b.Bytes() + b.length);
}

}  // namespace

TEST(Ssh2Mpint, TopBitSetGetsALeadingZero) {
  struct Case {
    const char* hex;
    std::vector<uint8_t> encoding;
    // The value WriteSsh2Mpint returns: 1 when it put a zero byte in front, 0 when it did not.
    int padded;
  } cases[] = {
      {"0", {0, 0, 0, 0}, 0},
      {"7F", {0, 0, 0, 1, 0x7F}, 0},
      {"80", {0, 0, 0, 2, 0, 0x80}, 1},
      {"FF01", {0, 0, 0, 3, 0, 0xFF, 0x01}, 1},
      {"1FF01", {0, 0, 0, 3, 0x01, 0xFF, 0x01}, 0},
  };
  // An mpint is signed, so a magnitude whose first byte has its top bit set needs a zero in front:
  // 80 becomes 00 80 with length 2. 1FF01 starts with 01 and needs none, although its second byte
  // is FF.
  for (const Case& c : cases) {
    BignumPtr n = BignumFromHex(c.hex);
    std::vector<uint8_t> out(Ssh2MpintBufferSize(n.get()), 0xEE);
    EXPECT_EQ(WriteSsh2Mpint(out.size(), out.data(), n.get()), c.padded) << c.hex;
    // The buffer size may be an upper bound, so the tail is cut before comparing. The 0xEE fill
    // would show a byte of the encoding that was not written.
    out.resize(c.encoding.size());
    EXPECT_EQ(out, c.encoding) << c.hex;
    // Agrees with the block writer the key blobs use.
    IKwMemBlock block;
    int32_t offset = 0;
    ASSERT_TRUE(AppendSsh2Mpint(block, offset, n.get()));
    EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + offset), c.encoding) << c.hex;
  }
  BignumPtr big = BignumFromHex("80");
  uint8_t small[5];
  // 80 takes 4 length bytes, the zero and the byte itself, 6 in all, so a buffer of 5 must be
  // refused.
  EXPECT_EQ(WriteSsh2Mpint(sizeof(small), small, big.get()), -1);
  EXPECT_EQ(WriteSsh2Mpint(sizeof(small), small, nullptr), -1);
}

TEST(DhGroup, FixedGroupsAreTheMODPPrimesWithGeneratorTwo) {
  IKwDhGroup g1, g14;
  ASSERT_TRUE(CreateDhGroup1Params(g1));
  ASSERT_TRUE(CreateDhGroup14Params(g14));
  EXPECT_EQ(BN_num_bits(g1.p.get()), 1024);
  EXPECT_EQ(BN_num_bits(g14.p.get()), 2048);
  EXPECT_TRUE(BN_is_word(g1.g.get(), 2));
  EXPECT_TRUE(BN_is_word(g14.g.get(), 2));
  // Both primes begin and end with 64 one bits and are safe primes.
  for (const BIGNUM* p : {g1.p.get(), g14.p.get()}) {
    for (int i = 0; i < 64; ++i) {
      EXPECT_TRUE(BN_is_bit_set(p, i));
      EXPECT_TRUE(BN_is_bit_set(p, BN_num_bits(p) - 1 - i));
    }
    // p is odd, so shifting right by one gives (p - 1) / 2. In a safe prime this number is prime
    // as well.
    BignumPtr q(BN_dup(p));
    BN_rshift1(q.get(), q.get());
    EXPECT_EQ(BN_check_prime(q.get(), nullptr, nullptr), 1);
  }
}

// The bounds are inclusive for the size, 1024 to 8192 bits, and exclusive for the generator, which
// must lie between 1 and p - 1. Each refused row breaks just one condition; the even p, for
// instance, is 2^1023 + 2 and still has 1024 bits.
TEST(DhGroup, ExchangeGroupsOfSafeSizeWithAProperGeneratorOnly) {
  BignumPtr two = BignumFromHex("2");
  BignumPtr p1024 = OddOfBits(1024), p8192 = OddOfBits(8192);
  struct Case {
    const char* what;
    BignumPtr p, g;
    bool accepted;
  } cases[] = {
      {"768 bits", OddOfBits(768), BignumFromHex("2"), false},
      {"1023 bits", OddOfBits(1023), BignumFromHex("2"), false},
      {"1024 bits", OddOfBits(1024), BignumFromHex("2"), true},
      {"4096 bits", OddOfBits(4096), BignumFromHex("5"), true},
      {"8192 bits", OddOfBits(8192), BignumFromHex("2"), true},
      {"8193 bits", OddOfBits(8193), BignumFromHex("2"), false},
      {"even p", BignumPlus(p1024.get(), 1), BignumFromHex("2"), false},
      {"g 0", OddOfBits(2048), BignumFromHex("0"), false},
      {"g 1", OddOfBits(2048), BignumFromHex("1"), false},
      {"g p-1", BignumPtr(BN_dup(p1024.get())), BignumPlus(p1024.get(), -1), false},
      {"g p-2", BignumPtr(BN_dup(p1024.get())), BignumPlus(p1024.get(), -2), true},
      {"g p", BignumPtr(BN_dup(p8192.get())), BignumPtr(BN_dup(p8192.get())), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableExchangeGroup(c.p.get(), c.g.get()), c.accepted) << c.what;
  EXPECT_FALSE(IsAcceptableExchangeGroup(nullptr, two.get()));
}

// With 0, 1 or p - 1 as the peer's value the shared secret could be only 0, 1 or p - 1, whatever
// the private exponent is. The neighbours 2 and p - 2 must still pass, so the limits are exact.
TEST(DhGroup, PublicValuesStrictlyBetweenOneAndPMinusOne) {
  IKwDhGroup g;
  ASSERT_TRUE(CreateDhGroup14Params(g));
  const BIGNUM* p = g.p.get();
  struct Case {
    const char* what;
    BignumPtr value;
    bool valid;
  } cases[] = {
      {"0", BignumFromHex("0"), false},         {"1", BignumFromHex("1"), false},           {"2", BignumFromHex("2"), true},
      {"p-2", BignumPlus(p, -2), true},     {"p-1", BignumPlus(p, -1), false},      {"p", BignumPlus(p, 0), false},
      {"p+1", BignumPlus(p, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDhPublicValue(c.value.get(), p), c.valid) << c.what;
  // The magnitude 5 would be valid; the sign alone must cause the refusal.
  BignumPtr negative = BignumFromHex("-5");
  EXPECT_FALSE(IsValidDhPublicValue(negative.get(), p));
}

// The strength in bits doubled gives the exponent size: 2048 bits count as 112, hence 224, and
// 3072 as 128, hence 256. Sizes between two steps take the lower one, so 1536 stays at 160 and
// 4096 at 256.
TEST(DhGroup, PrivateExponentsHaveTwiceTheGroupsStrength) {
  struct Case {
    int primeBits, exponentBits;
  } cases[] = {{1024, 160}, {1536, 160}, {2048, 224}, {3072, 256}, {4096, 256}, {7680, 384}, {8192, 384}};
  for (const Case& c : cases) {
    EXPECT_EQ(DhPrivateExponentBits(c.primeBits), c.exponentBits) << c.primeBits;
    BignumPtr p = OddOfBits(c.primeBits), x(BN_new());
    ASSERT_TRUE(GenerateDhPrivateExponent(p.get(), x.get()));
    // An exact bit count means that the top bit is always set, so an exponent never comes out
    // shorter than the table says.
    EXPECT_EQ(BN_num_bits(x.get()), c.exponentBits) << c.primeBits;
    EXPECT_TRUE(BN_is_odd(x.get()));
  }
  // Fresh every time.
  IKwDhGroup g;
  ASSERT_TRUE(CreateDhGroup1Params(g));
  BignumPtr a(BN_new()), b(BN_new());
  ASSERT_TRUE(GenerateDhPrivateExponent(g.p.get(), a.get()) && GenerateDhPrivateExponent(g.p.get(), b.get()));
  EXPECT_NE(BN_cmp(a.get(), b.get()), 0);
}

TEST(DhMessages, ReplyFieldsAreReadWithinTheMessage) {
  std::vector<uint8_t> body = ReplyBody("key-blob", {0x00, 0x9A, 0x01}, "signature");
  IKwDhReply r;
  // The body is 32 bytes long: the key blob's length at 0, f's length at 12 and the signature's
  // length at 19, each followed by its data.
  ASSERT_TRUE(ParseDhReply(body.data(), body.size(), r));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.hostKeyBlob), r.hostKeyBlobLength), "key-blob");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.signature), r.signatureLength), "signature");
  EXPECT_TRUE(BN_is_word(r.f.get(), 0x9A01));
  // f exactly as received, length field included, for the hash.
  EXPECT_EQ(std::vector<uint8_t>(r.fField, r.fField + r.fFieldLength), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0x9A, 1}));

  // Every proper prefix must fail, from the empty one to the one that lacks just the last
  // signature byte. A fresh reply for each length keeps results of an earlier parse out of the
  // check.
  for (size_t n = 0; n < body.size(); ++n) {
    IKwDhReply cut;
    EXPECT_FALSE(ParseDhReply(body.data(), n, cut)) << n;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  } bad[] = {
      {"f of zero length", ReplyBody("key-blob", {}, "signature")},
  };
  for (const Case& c : bad) {
    IKwDhReply x;
    EXPECT_FALSE(ParseDhReply(c.body.data(), c.body.size(), x)) << c.what;
  }
  // Length fields larger than the rest of the reply.
  for (size_t field : {size_t(0), size_t(12), size_t(19)}) {
    std::vector<uint8_t> overlong = body;
    // These offsets are the most significant bytes of the three length fields, so each change adds
    // 2^24 to a length, far more than the message holds.
    overlong[field] = 0x01;
    IKwDhReply x;
    EXPECT_FALSE(ParseDhReply(overlong.data(), overlong.size(), x)) << field;
  }
}

TEST(DhMessages, GroupIsReadWithinTheMessage) {
  IKwByteString b;
  SshWriter w(b);
  const uint8_t p[] = {0xC5, 0x01, 0x77};
  const uint8_t g[] = {0x02};
  // p starts with 0xC5, whose top bit is set. The parsed value must still be the positive number
  // C50177.
  w.PutMpintMagnitude(p, sizeof(p));
  w.PutMpintMagnitude(g, sizeof(g));
  IKwDhGroup group;
  ASSERT_TRUE(ParseDhGexGroup(b.Bytes(), size_t(b.length), group));
  EXPECT_TRUE(BN_is_word(group.p.get(), 0xC50177));
  EXPECT_TRUE(BN_is_word(group.g.get(), 2));
  // The last cuts leave p complete and break g, so a good first number must not be enough.
  for (int32_t n = 0; n < b.length; ++n) {
    IKwDhGroup cut;
    EXPECT_FALSE(ParseDhGexGroup(b.Bytes(), size_t(n), cut)) << n;
  }
}

TEST(Ssh2KeyDerivation, BlocksChainOverEverythingProducedSoFar) {
  // H and the session id have the 20 bytes of a SHA-1 digest. K is already in mpint form, length
  // field included, because it is hashed in that form.
  std::vector<uint8_t> H(20, 0x11), K = {0, 0, 0, 2, 0x01, 0x02}, sid(20, 0x22);
  auto derive = [&](size_t n, char letter, const std::vector<uint8_t>& session) {
    std::vector<uint8_t> out(n + 8, 0xEE);  // the bytes behind stay untouched
    EXPECT_TRUE(DeriveSsh2Key(out.data(), n, H.data(), H.size(), K.data(), K.size(), session.data(), session.size(),
                              letter));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(n), out.end()), std::vector<uint8_t>(8, 0xEE)) << n;
    out.resize(n);
    return out;
  };
  // The RFC's construction, spelled out with one digest call per block.
  auto sha1 = [](const std::vector<uint8_t>& data) {
    std::vector<uint8_t> d(20);
    SHA1(data.data(), data.size(), d.data());
    return d;
  };
  // The first block is SHA1(K, H, letter, session id).
  std::vector<uint8_t> first = K;
  first.insert(first.end(), H.begin(), H.end());
  first.push_back('C');
  first.insert(first.end(), sid.begin(), sid.end());
  std::vector<uint8_t> k1 = sha1(first);
  // Later blocks replace the letter and the session id by the blocks made so far: the second
  // hashes K, H, k1 and the third K, H, k1, k2. The letter still affects them through k1.
  std::vector<uint8_t> second = K;
  second.insert(second.end(), H.begin(), H.end());
  second.insert(second.end(), k1.begin(), k1.end());
  std::vector<uint8_t> k2 = sha1(second);
  std::vector<uint8_t> third = second;
  third.insert(third.end(), k2.begin(), k2.end());
  std::vector<uint8_t> k3 = sha1(third);

  std::vector<uint8_t> expected = k1;
  expected.insert(expected.end(), k2.begin(), k2.end());
  expected.insert(expected.end(), k3.begin(), k3.end());
  // The lengths fall on both sides of the 20-byte block ends: 20 fills one block exactly, 24 takes
  // 4 bytes of the second, 41 needs a third block for a single byte and 60 uses all three.
  for (size_t n : {size_t(16), size_t(20), size_t(24), size_t(32), size_t(40), size_t(41), size_t(60)})
    EXPECT_EQ(derive(n, 'C', sid), std::vector<uint8_t>(expected.begin(), expected.begin() + long(n))) << n;
  EXPECT_NE(derive(20, 'D', sid), derive(20, 'C', sid));
  EXPECT_NE(derive(20, 'C', H), derive(20, 'C', sid));  // a re-key keeps the first session id
}

TEST(Ssh2KeyDerivation, CipherAndMacObjectsAreKeyedForTheirDirections) {
  // The same derivation on both ends: one side's outgoing objects must
  // talk to the other side's incoming ones.
  std::vector<uint8_t> H(20, 0x31), K = {0, 0, 0, 1, 0x7F};
  // H serves both as exchange hash and as session id, as in the first key exchange of a
  // connection.
  IKwSsh2DerivationInput in{H.data(), H.size(), K.data(), K.size(), H.data(), H.size()};
  for (const char* name : {"aes256-cbc", "3des-cbc", "arcfour", "aes128-ctr"}) {
    auto outC = CreateCipher(name), inC = CreateCipher(name);
    auto peerIn = CreateCipher(name), peerOut = CreateCipher(name);
    ASSERT_TRUE(DeriveClientCipherKeys(in, *outC, *inC)) << name;
    EXPECT_TRUE(outC->IsKeyed() && inC->IsKeyed());
    // The peer decrypts what we encrypt with 'A'/'C' and sends with 'B'/'D'.
    std::vector<uint8_t> iv(size_t(peerIn->IvLength()) + 1), key(size_t(peerIn->KeyLength()));
    // iv has one byte more than the cipher asks for, so its data pointer is real even for an IV
    // length of 0. The derivation is told the length without that byte.
    ASSERT_TRUE(DeriveSsh2Key(iv.data(), iv.size() - 1, H.data(), 20, K.data(), K.size(), H.data(), 20, 'A'));
    ASSERT_TRUE(DeriveSsh2Key(key.data(), key.size(), H.data(), 20, K.data(), K.size(), H.data(), 20, 'C'));
    ASSERT_TRUE(peerIn->SetKey(key.data(), iv.data(), false));
    // 48 bytes are whole blocks for both block sizes in the list, 6 of 8 bytes and 3 of 16, as CBC
    // without padding requires.
    std::vector<uint8_t> plain(48, 0x42), wire(48), back(48);
    ASSERT_TRUE(outC->Crypt(wire.data(), plain.data(), plain.size()));
    ASSERT_TRUE(peerIn->Crypt(back.data(), wire.data(), wire.size()));
    EXPECT_EQ(back, plain) << name;
  }
  auto outM = CreateMac("hmac-sha1"), inM = CreateMac("hmac-sha1");
  ASSERT_TRUE(DeriveClientMacKeys(in, *outM, *inM));
  std::vector<uint8_t> e(20), f(20);
  ASSERT_TRUE(DeriveSsh2Key(e.data(), 20, H.data(), 20, K.data(), K.size(), H.data(), 20, 'E'));
  ASSERT_TRUE(DeriveSsh2Key(f.data(), 20, H.data(), 20, K.data(), K.size(), H.data(), 20, 'F'));
  // The client's outgoing MAC key has letter E and its incoming one F. If they were swapped, each
  // end would check messages with the key of the wrong direction.
  EXPECT_EQ(std::vector<uint8_t>(outM->key, outM->key + 20), e);
  EXPECT_EQ(std::vector<uint8_t>(inM->key, inM->key + 20), f);
}
