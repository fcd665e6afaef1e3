/*
 * Round-trips SSH1 key blobs through the encoders and parsers, then compares the RSA challenge
 * answer with an MD5 computed here from input that the openssl tool enciphered. A key goes through
 * an encoder into an IKwMemBlock and back into one IKwSsh1PrivateKeyFile, public part first, since
 * that sets n and e and the private part completes the same key. The parsers return the number of
 * bytes consumed, or -1 on failure, so the tests check that count as well as the numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/md5.h>
#include <openssl/pem.h>

#include "key_fixtures.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/codec/ssh_writer.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Copies from the start of the block, so n has to be a length the encoder returned; a negative n
// would make a range that ends before it begins.
std::vector<uint8_t> BlockBytes(const IKwMemBlock& block, int32_t n) { return {block.data, block.data + n}; }

BignumPtr Number(BN_ULONG value) {
  BignumPtr n(BN_new());
  BN_set_word(n.get(), value);
  return n;
}

// The RSA is moved out of the local algorithm object, so the caller owns it. EXPECT_TRUE only
// records a failed generation and does not stop the function.
RsaPtr GenerateRsa(int bits) {
  IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
  EXPECT_TRUE(key.Generate(bits));
  return std::move(key.key);
}

}  // namespace

TEST(Ssh1KeyCodec, MpintsCarryTheirBitCount) {
  BignumPtr n1ff = Number(0x1FF);
  // A null entry is written as a zero bit count with no bytes behind it: 00 00. 0x1FF has 9 bits,
  // so it becomes 00 09 and then the two bytes 01 FF.
  const BIGNUM* numbers[] = {nullptr, n1ff.get()};
  IKwMemBlock block;
  // The last argument is the offset where writing starts. The result leaves those 3 bytes out: 2
  // for the null number plus 2 + 2 for 0x1FF gives 6.
  int32_t n = EncodeSsh1Mpints(block, numbers, 2, 3);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(std::vector<uint8_t>(block.data + 3, block.data + 3 + n),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x09, 0x01, 0xFF}));
}

TEST(Ssh1KeyCodec, PublicAndPrivateBlobsRoundTrip) {
  RsaPtr original = GenerateRsa(1024);
  IKwMemBlock pub, priv;
  int32_t pubLength = EncodeSsh1PublicKeyBlob(original.get(), pub);
  int32_t privLength = EncodeSsh1PrivateKeyBlob(original.get(), priv);
  ASSERT_GT(pubLength, 0);
  ASSERT_GT(privLength, 0);
  // The public blob opens with the size of the modulus in bits, as a big-endian uint32.
  EXPECT_EQ(LoadUint32(pub.data), 1024u);

  IKwSsh1PrivateKeyFile file;
  ASSERT_EQ(ParseSsh1PublicKey(static_cast<size_t>(pubLength), pub.data, file, false), pubLength);
  EXPECT_EQ(BN_cmp(RSA_get0_n(file.key.get()), RSA_get0_n(original.get())), 0);
  EXPECT_EQ(BN_cmp(RSA_get0_e(file.key.get()), RSA_get0_e(original.get())), 0);
  ASSERT_EQ(ParseSsh1PrivateKey(static_cast<size_t>(privLength), priv.data, file), privLength);
  EXPECT_TRUE(IsRsaPrivateKeyValid(file.key.get()));
  EXPECT_EQ(BN_cmp(RSA_get0_p(file.key.get()), RSA_get0_p(original.get())), 0);
  EXPECT_EQ(BN_cmp(RSA_get0_iqmp(file.key.get()), RSA_get0_iqmp(original.get())), 0);

  // Primes stored the other way round still give a consistent key.
  const BIGNUM* swapped[] = {RSA_get0_d(original.get()), RSA_get0_iqmp(original.get()), RSA_get0_p(original.get()),
                             RSA_get0_q(original.get())};
  // Here p comes before q, while iqmp is still the inverse of q modulo p and so fits only one way
  // of naming the two primes.
  IKwMemBlock other;
  int32_t otherLength = EncodeSsh1Mpints(other, swapped, 4, 0);
  ASSERT_EQ(ParseSsh1PublicKey(static_cast<size_t>(pubLength), pub.data, file, false), pubLength);
  ASSERT_EQ(ParseSsh1PrivateKey(static_cast<size_t>(otherLength), other.data, file), otherLength);
  EXPECT_TRUE(IsRsaPrivateKeyValid(file.key.get()));

  // Cut anywhere, neither part is read past its end.
  for (int32_t cut = 0; cut < privLength; ++cut) {
    // Parsed afresh each round, so that no attempt depends on what the failed one before it left
    // in file.key.
    ASSERT_EQ(ParseSsh1PublicKey(static_cast<size_t>(pubLength), pub.data, file, false), pubLength);
    // The block still holds all privLength bytes, so a parser that ran past the cut would not
    // crash here; only the -1 shows that it kept to the length it was given.
    EXPECT_EQ(ParseSsh1PrivateKey(static_cast<size_t>(cut), priv.data, file), -1) << cut;
  }
  for (int32_t cut = 0; cut < pubLength; ++cut) {
    EXPECT_EQ(ParseSsh1PublicKey(static_cast<size_t>(cut), pub.data, file, false), -1) << cut;
  }
}

TEST(Ssh1KeyCodec, FileFormPublicKeyTakesTheComment) {
  RsaPtr original = GenerateRsa(1024);
  // The file form starts straight at n, without the bit size that leads the public blob.
  const BIGNUM* numbers[] = {RSA_get0_n(original.get()), RSA_get0_e(original.get())};
  IKwMemBlock block;
  int32_t n = EncodeSsh1Mpints(block, numbers, 2, 0);
  std::vector<uint8_t> bytes = BlockBytes(block, n);
  std::vector<uint8_t> withComment = bytes;
  // A uint32 length of 4, the four letters, and a stray 0xAA. The parser must stop before that
  // last byte, hence n + 4 + 4 consumed.
  withComment.insert(withComment.end(), {0, 0, 0, 4, 'm', 'i', 'n', 'e', 0xAA});

  IKwSsh1PrivateKeyFile file;
  EXPECT_EQ(ParseSsh1PublicKey(withComment.size(), withComment.data(), file, true), n + 8);
  EXPECT_STREQ(file.comment.GetString(), "mine");

  // A comment length past the end gives an empty comment, not a read past it.
  std::vector<uint8_t> overlong = bytes;
  // The length reads 0x100 = 256 with one byte behind it. The parse still succeeds but counts
  // neither the length field nor the 'x', so it returns n.
  overlong.insert(overlong.end(), {0, 0, 1, 0, 'x'});
  EXPECT_EQ(ParseSsh1PublicKey(overlong.size(), overlong.data(), file, true), n);
  EXPECT_STREQ(file.comment.GetString(), "");
  // Nothing at all after e fails.
  EXPECT_EQ(ParseSsh1PublicKey(bytes.size(), bytes.data(), file, true), -1);
}

TEST(Ssh1KeyCodec, ChallengeResponseIsMd5OfTheDecryptedChallengeAndSessionId) {
  TempDir dir;
  std::string pem = MakeOpenSslRsaKey(dir, "k.pem", 1024, 65537);
  const std::string challenge(32, '\x5A');
  dir.write("challenge", challenge);
  MustRun("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey " + ShellQuote(pem) + " -in " +
          ShellQuote(dir.file("challenge")) + " -out " + ShellQuote(dir.file("enc")));
  std::string enc = ReadWholeFile(dir.file("enc"));

  IKwSsh1PrivateKeyFile file;
  FILE* f = fopen(pem.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The key takes ownership of the RSA. The file is closed before the key is asserted, so a PEM
  // that does not parse leaves no open handle.
  file.key.reset(PEM_read_RSAPrivateKey(f, nullptr, nullptr, nullptr));
  fclose(f);
  ASSERT_NE(file.key, nullptr);

  Ssh1ChallengeResponse io;
  // The session ID is the input half of this struct, and the 16-byte response is written into the
  // same struct.
  for (int i = 0; i < 16; ++i) io.sessionId[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(ComputeSsh1ChallengeResponse(reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), file, io));
  // The hash covers 48 bytes: the 32 challenge bytes first, then the 16 of the session ID.
  std::string input = challenge + std::string(reinterpret_cast<char*>(io.sessionId), 16);
  uint8_t expected[16];
  MD5(reinterpret_cast<const uint8_t*>(input.data()), input.size(), expected);
  EXPECT_EQ(std::vector<uint8_t>(io.response, io.response + 16), std::vector<uint8_t>(expected, expected + 16));
}

// Servers encipher the 256-bit challenge as a number (leading zero bytes
// dropped) and expect MD5 over it as exactly 32 bytes: the response is the
// same whatever width the deciphered number came in, and a challenge that
// is no 256-bit number is refused. Enciphered with openssl, not our code.
TEST(Ssh1KeyCodec, ChallengeIsHashedAsA32ByteNumber) {
  TempDir dir;
  std::string pem = MakeOpenSslRsaKey(dir, "k.pem", 1024, 65537);
  IKwSsh1PrivateKeyFile file;
  FILE* f = fopen(pem.c_str(), "r");
  ASSERT_NE(f, nullptr);
  file.key.reset(PEM_read_RSAPrivateKey(f, nullptr, nullptr, nullptr));
  fclose(f);
  ASSERT_NE(file.key, nullptr);

  // Built with the count constructor because a "\0" literal would be taken as an empty C string
  // and lose the zero byte.
  const std::string number = std::string(1, '\0') + std::string(31, '\x7E');  // top byte zero
  // The accepted cases are one number at widths 31, 32 and 33, so a single expected hash serves
  // all three. Width alone does not decide: the case that starts with 0x01 is also 33 bytes long
  // and is refused for its value.
  struct Case {
    const char* why;
    std::string enciphered;  // what the server put under PKCS #1
    bool accepted;
  } cases[] = {
      {"stripped to 31 bytes, as a server sends it", number.substr(1), true},
      {"all 32 bytes", number, true},
      {"with an extra zero byte in front", std::string(1, '\0') + number, true},
      {"33 significant bytes", "\x01" + std::string(32, '\x7E'), false},
      {"zero", std::string(4, '\0'), false},
  };
  Ssh1ChallengeResponse io;
  for (int i = 0; i < 16; ++i) io.sessionId[i] = static_cast<uint8_t>(0xA0 + i);
  // Uses the full 32-byte form even for the case sent as 31 bytes, as the leading zero has to be
  // put back before hashing.
  std::string input = number + std::string(reinterpret_cast<char*>(io.sessionId), 16);
  uint8_t expected[16];
  MD5(reinterpret_cast<const uint8_t*>(input.data()), input.size(), expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    dir.write("challenge", c.enciphered);
    MustRun("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey " + ShellQuote(pem) + " -in " +
            ShellQuote(dir.file("challenge")) + " -out " + ShellQuote(dir.file("enc")));
    std::string enc = ReadWholeFile(dir.file("enc"));
    // A new struct for each case, so a response left by an earlier case cannot make a later one
    // pass.
    Ssh1ChallengeResponse answer;
    std::memcpy(answer.sessionId, io.sessionId, 16);
    ASSERT_EQ(ComputeSsh1ChallengeResponse(reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), file, answer),
              c.accepted);
    if (c.accepted) {
      EXPECT_EQ(std::vector<uint8_t>(answer.response, answer.response + 16),
                std::vector<uint8_t>(expected, expected + 16));
    }
  }
}
