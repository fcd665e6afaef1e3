// Known answers for the server role of each key-exchange method: for fixed
// identification lines, KEXINIT payloads, host-key blob, client value e and
// server exponent y, the exchange hash and the keys of both directions
// equal what server_kex_vectors.py computes with Python's integers and
// hashlib alone. One row takes e with a needless leading zero byte, which
// the hash must keep as received.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bignum_fixtures.h"
#include "kex_test_server.h"
#include "server_kex_rig.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/kex/dh_client_messages.h"
#include "ssh/kex/dh_messages.h"
#include "ssh/kex/server_diffie_hellman.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "support/hex_text.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The fixed host-key blob the hash is taken over: "ssh-rsa", e = 65537 and
// a made-up 1024-bit n (0xC3 then 127 bytes 0x5A).
std::string FixedHostKeyBlob() {
  BignumPtr e = BignumFromHex("010001"), n = BignumFromHex(("C3" + Repeat("5A", 127)).c_str());
  return SshStringOf("ssh-rsa") + MpintOf(e.get()) + MpintOf(n.get());
}

struct Vector {
  const char* name;
  const char* H;
  const char* keys[6];  // A, B, C, D, E, F for aes256-cbc and hmac-sha1
};

// /usr/bin/python3 tests/ssh/server_kex_vectors.py
const Vector kVectors[] = {
    {"group1", "b78639708b900e34ba2ad70706a0de6aa90106ee",
     {"f0c58e894e765103efd008db23bcc364",
      "c95db2f4646b75ef3c48858595d5ec60",
      "08618bbd6832572914fc63ebb3e9ca76bc901e434fd2351558d3622fc8fcf88c",
      "66daaac227467fdb5c95dc93989a5c0d4fc4f08b92c7f9dcd266a9ed782396ef",
      "63b35419140e0fedf781540402757043d4a20251",
      "d60132fc91acb3a25a9adfa9e59ca0ba912580a3"}},
    {"group14, e with a leading zero", "a6be1199033a6ed08b7c64a5a7669f96cad3ebcd",
     {"cfce2c4ff890e9733f0bf884e360f425",
      "86097a883bafa47fe6df594ae5579e76",
      "96b67ffc7a00093c59b0c8f3e841a1df85301309f56874bd28d460394568fa33",
      "9a4974c9b3493a9ecb64b4625d6849f73a4423c6446a9596f94add6cc41d9f8d",
      "d06b37eac8905728d09db2d6f6a4a19122da7637",
      "3544b36f151bb9b26d807cfd57edcfa482d23315"}},
    {"group exchange", "11e3ec5589cfdf2bdab9256fb038beb0795a20fb",
     {"141051655cb4cff655eec44bb150b045",
      "55ca29ea0f3e5991772cf3a974acb911",
      "42b806408cc4d82389349e496ae7468cb99d6c933e0c190add3f6759a61603af",
      "931e6e96bb20a1ec80db6c26ea130c009567d4da5169dfade8d4eab53390906b",
      "9dd9dd8c5e9ecfbc7f2ca8d6d1e7d58ea63f1697",
      "ea6fbc83c7f0f8d72ffa8297363482caa6e2b6af"}},
    {"old group exchange request", "be73909b2cce9cb0d9a19895024cd3bb0de320b8",
     {"6cd7466e3ec6d6bfea01c2a399e24aa6",
      "d805f7baa4edced296e233762ba69179",
      "6fc192e6795962000c99c3eb40e7c05dde6401364a7af854813c3fcea2cc96f7",
      "6a730a6216412d5da416c64f8cae66aca035724e391c9d99d3039c4272ca1c7d",
      "25a7b392e1f4168c93e358cc61553b012925bed3",
      "a24eac3853bfa22f7ee4e8f7fd7646bf49ee7717"}},
};

struct Inputs {
  bool group1;
  bool eWithLeadingZero;
  std::string request;  // group exchange only
};

const Inputs kInputs[] = {
    {true, false, ""},
    {false, true, ""},
    {false, false, "\x22" + Uint32Of(1024) + Uint32Of(1536) + Uint32Of(2048)},
    {false, false, "\x1e" + Uint32Of(2048)},
};

// e's mpint, optionally with one more leading zero than it needs.
std::string EField(const BIGNUM* e, bool extraZero) {
  std::string field = MpintOf(e);
  if (!extraZero) return field;
  std::string magnitude = field.substr(4);
  return SshStringOf(std::string(1, '\0') + magnitude);
}

}  // namespace

TEST(ServerKexVector, HashAndKeysMatchAnIndependentComputation) {
  KexTestHostKeys made;
  std::string error;
  ASSERT_TRUE(made.Make(&error)) << error;
  // A real RSA key signs; the hash is over the fixed blob.
  IKwSsh2ServerHostKeys keys;
  ASSERT_TRUE(LoadPrivateKeyFile(keys.rsaPrivate, nullptr, nullptr, nullptr,
                                 Wide(made.PrivatePath("ssh-rsa")).c_str()));
  const std::string blob = FixedHostKeyBlob();
  std::memcpy(keys.rsaPublic.blob.Resize(0, int32_t(blob.size())), blob.data(), blob.size());
  keys.rsaPublic.blobLength = int32_t(blob.size());
  keys.rsaPublic.keyType.AssignCString("ssh-rsa");

  static_assert(std::size(kVectors) == std::size(kInputs));
  for (size_t i = 0; i < std::size(kVectors); ++i) {
    const Vector& v = kVectors[i];
    const Inputs& in = kInputs[i];
    SCOPED_TRACE(v.name);
    ServerKexRig rig("ssh-rsa", "aes256-cbc", "hmac-sha1");
    IKwDhGroup group;
    ASSERT_TRUE(in.group1 ? CreateDhGroup1Params(group) : CreateDhGroup14Params(group));
    BignumPtr x = BignumFromHex(Repeat("3C", 28).c_str()), y = BignumFromHex(Repeat("5A", 28).c_str());
    BignumPtr e(BN_new());
    BnCtxPtr ctx(BN_CTX_new());
    ASSERT_TRUE(BN_mod_exp(e.get(), group.g.get(), x.get(), group.p.get(), ctx.get()));
    const std::string init = EField(e.get(), in.eWithLeadingZero);

    const bool gex = !in.request.empty();
    IKwDhExchangeParams params = MakeDhExchangeParams(rig.transport, group, gex ? kMsgKexDhGexInit : kMsgKexDhInit,
                                                      gex ? kMsgKexDhGexReply : kMsgKexDhReply);
    std::vector<uint8_t> groupPart;
    if (gex) {
      IKwDhGexRequest request;
      ASSERT_TRUE(ParseDhGexRequest(reinterpret_cast<const uint8_t*>(in.request.data()), in.request.size(), request));
      IKwByteString body;
      ASSERT_TRUE(BuildDhGexGroupBody(group.p.get(), group.g.get(), body));
      groupPart.assign(request.hashPart, request.hashPart + request.hashPartLength);
      groupPart.insert(groupPart.end(), body.Bytes(), body.Bytes() + body.length);
      params.groupPart = groupPart;
    }
    IKwByteString reply;
    uint8_t H[kDhHashLength];
    ASSERT_TRUE(AnswerDhInit(keys, rig.keySet, params, y.get(), reinterpret_cast<const uint8_t*>(init.data()),
                             init.size(), reply, H));
    EXPECT_EQ(ToHex(H, sizeof(H)), v.H);
    EXPECT_EQ(ToHex(rig.keySet.sessionId.Bytes(), size_t(rig.keySet.sessionId.length)), v.H);

    // The reply carries the fixed blob and a signature over H by the key
    // that signed.
    IKwDhReply r;
    ASSERT_TRUE(ParseDhReply(reply.Bytes() + 1, size_t(reply.length - 1), r));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.hostKeyBlob), r.hostKeyBlobLength), blob);
    auto verifier = CreateHostKey("ssh-rsa");
    std::vector<uint8_t> signer = made.Blob("ssh-rsa");
    ASSERT_TRUE(verifier->ReadBlob(signer.data(), signer.size()));
    EXPECT_EQ(verifier->VerifySignature(r.signature, r.signatureLength, H, sizeof(H)), 1);

    // 'E' keys the server's incoming MAC, 'F' its outgoing one.
    EXPECT_EQ(ToHex(rig.keySet.incoming.mac->key, 20), v.keys[4]);
    EXPECT_EQ(ToHex(rig.keySet.outgoing.mac->key, 20), v.keys[5]);
    // 'B'/'D' key the outgoing cipher: it enciphers as a cipher keyed with
    // the known bytes does. 'A'/'C' key the incoming one: it deciphers
    // what such a cipher enciphered.
    std::vector<uint8_t> a = FromHex(v.keys[0]), b = FromHex(v.keys[1]), c = FromHex(v.keys[2]),
                         d = FromHex(v.keys[3]);
    auto known = CreateCipher("aes256-cbc");
    ASSERT_TRUE(known->SetKey(d.data(), b.data(), true));
    std::vector<uint8_t> plain(48, 0x61), ours(48), theirs(48), back(48);
    ASSERT_TRUE(rig.keySet.outgoing.cipher->Crypt(ours.data(), plain.data(), plain.size()));
    ASSERT_TRUE(known->Crypt(theirs.data(), plain.data(), plain.size()));
    EXPECT_EQ(ours, theirs);
    auto client = CreateCipher("aes256-cbc");
    ASSERT_TRUE(client->SetKey(c.data(), a.data(), true));
    ASSERT_TRUE(client->Crypt(theirs.data(), plain.data(), plain.size()));
    ASSERT_TRUE(rig.keySet.incoming.cipher->Crypt(back.data(), theirs.data(), theirs.size()));
    EXPECT_EQ(back, plain);
  }
}
