// The cryptographic engine's table on the OpenSSL providers of this machine:
// the options element, the shared handle, the fallback box and the provider
// lists. ("legacy" loads here but offers no random generator, AES or SHA-1,
// so it stands for a provider whose test fails.)

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/xml_node.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/crypto/crypto_engine_options.h"

using namespace qvn;

namespace {

struct Box {
  std::u16string text, caption;
  uint32_t style = 0;
  void* owner = nullptr;
};
std::vector<Box> g_boxes;

// Stands in for a real message box: it copies both texts into g_boxes, so they outlive the
// caller's buffers, and answers IDOK at once, so no test waits for a user.
int32_t RecordBox(void* owner, const char16_t* text, const char16_t* caption, uint32_t style) {
  g_boxes.push_back({text, caption, style, owner});
  return IDOK;
}

struct Options {
  IKwXmlNode element{u"CryptographicEngine"};
  // The element starts without children, so FindPath is called with true in order to have a child
  // that can take the two attributes. Returning the object lets one statement describe several
  // services.
  Options& Slot(const char16_t* child, const char16_t* name, uint32_t type) {
    IKwXmlNode* n = IKwXmlNode::FindPath(nullptr, child, &element, true);
    n->SetAttribute(u"Name", name);
    n->SetTypeAttribute(type);
    return *this;
  }
};

// The provider slots, the message box handler and g_boxes outlive a single test. SetUp therefore
// empties the record before it installs the handler, and TearDown releases the providers, so a
// slot filled by one test cannot answer in the next.
class CryptoEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    SetMessageBoxHandler(RecordBox);
  }
  void TearDown() override {
    IKwCryptoEngine::ReleaseAll();
    SetMessageBoxHandler(nullptr);
  }
};

}  // namespace

// An empty name asks for no provider, so it is not a failure and must not raise a box, even though
// the type is given. A null element is accepted in the same way.
TEST_F(CryptoEngine, EmptyNamesAndNoElementLeaveEverySlotBuiltIn) {
  Options o;
  o.Slot(u"RNG", u"", 24).Slot(u"AES", u"", 24).Slot(u"SHA1", u"", 24);
  ApplyCryptoEngineOptions(&o.element, nullptr);
  ApplyCryptoEngineOptions(nullptr, nullptr);
  for (auto s : {IKwCryptoEngine::kRng, IKwCryptoEngine::kAes, IKwCryptoEngine::kSha1})
    EXPECT_FALSE(IKwCryptoEngine::Get(s));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(CryptoEngine, OneProviderNamedForSeveralServicesIsAcquiredOnce) {
  Options o;
  o.Slot(u"RNG", u"default", kCryptoProviderType)
      .Slot(u"AES", u"default", kCryptoProviderType)
      .Slot(u"SHA1", u"default", kCryptoProviderType);
  ApplyCryptoEngineOptions(&o.element, nullptr);
  EXPECT_TRUE(g_boxes.empty());
  auto rng = IKwCryptoEngine::GetSlot(IKwCryptoEngine::kRng);
  auto aes = IKwCryptoEngine::GetSlot(IKwCryptoEngine::kAes);
  auto sha1 = IKwCryptoEngine::GetSlot(IKwCryptoEngine::kSha1);
  ASSERT_TRUE(rng.handle && aes.handle && sha1.handle);
  // The RNG slot acquires the provider and has shared 0. AES and SHA-1 name the same provider and
  // type, so they take over that handle and have shared 1.
  EXPECT_EQ(rng.shared, 0);
  EXPECT_EQ(aes.shared, 1);
  EXPECT_EQ(sha1.shared, 1);
  EXPECT_EQ(aes.handle, rng.handle);
  EXPECT_EQ(sha1.handle, rng.handle);
  std::weak_ptr<IKwCryptoProvider> watch = rng.handle;
  // The three local slot copies own the handle too. They must be dropped before ReleaseAll, or
  // they would keep the provider alive and the weak pointer would not expire.
  rng = aes = sha1 = IKwCryptoProviderSlot();
  IKwCryptoEngine::ReleaseAll();
  EXPECT_TRUE(watch.expired());  // released, and only once
  IKwWideString name;
  EXPECT_FALSE(IKwCryptoEngine::GetProviderName(nullptr, name));
}

TEST_F(CryptoEngine, FailedServicesShareOneBoxUnlessSilent) {
  Options o;
  o.Slot(u"RNG", u"default", kCryptoProviderType)
      .Slot(u"AES", u"NoSuchProvider", kCryptoProviderType)
      .Slot(u"SHA1", u"legacy", kCryptoProviderType);
  // Just the address matters here: it is a unique value that must arrive unchanged in the box.
  int owner = 0;
  ApplyCryptoEngineOptions(&o.element, &owner);
  ASSERT_EQ(g_boxes.size(), 1u);
  // RNG succeeded and is therefore not listed. Each failed service adds one line made of slot,
  // provider name and type.
  EXPECT_EQ(g_boxes[0].text,
            u"Built-in engine will be used for the following cryptographic engine(s).\r\n"
            u"(Activating the listed engine(s) failed.)\r\n\r\n"
            u"> AES: NoSuchProvider (24)\r\n"
            u"> SHA1: legacy (24)\r\n");
  EXPECT_EQ(g_boxes[0].caption, u"Cryptographic Engine | QVN (Quorvane)");
  EXPECT_EQ(g_boxes[0].style, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(g_boxes[0].owner, &owner);
  EXPECT_TRUE(IKwCryptoEngine::Get(IKwCryptoEngine::kRng));
  EXPECT_FALSE(IKwCryptoEngine::Get(IKwCryptoEngine::kAes));
  EXPECT_FALSE(IKwCryptoEngine::Get(IKwCryptoEngine::kSha1));

  // A wrong type fails like a wrong name; SilentFallback shows nothing.
  Options wrongType;
  wrongType.element.SetBoolAttribute(u"SilentFallback", true);
  wrongType.Slot(u"RNG", u"default", 1).Slot(u"AES", u"legacy", kCryptoProviderType);
  g_boxes.clear();
  ApplyCryptoEngineOptions(&wrongType.element, nullptr);
  EXPECT_TRUE(g_boxes.empty());
  // RNG still held "default" from the first call, so this also shows that applying new options
  // drops the earlier handle when the new choice fails.
  EXPECT_FALSE(IKwCryptoEngine::Get(IKwCryptoEngine::kRng));
  EXPECT_FALSE(IKwCryptoEngine::Get(IKwCryptoEngine::kAes));
}

TEST_F(CryptoEngine, ProviderListsOfferOnlyWhatPassesTheTest) {
  IKwStringArray rng, aes, sha1;
  // An entry left in each list beforehand shows whether the enumeration empties the list before it
  // fills it.
  for (IKwStringArray* list : {&rng, &aes, &sha1}) list->Add(u"stale");
  EXPECT_GE(IKwCryptoEngine::EnumRngProviders(rng), 1);
  EXPECT_GE(IKwCryptoEngine::EnumAesProviders(aes), 1);
  EXPECT_GE(IKwCryptoEngine::EnumSha1Providers(sha1), 1);
  for (IKwStringArray* list : {&rng, &aes, &sha1}) {
    std::vector<std::u16string> items;
    for (int32_t i = 0; i < list->count; ++i) items.push_back((*list)[i]);
    // Entries are provider name, comma, type. Further providers may follow, depending on the
    // machine, so just the first one is fixed.
    EXPECT_EQ(items[0], u"default,24");
    for (auto& item : items) {
      EXPECT_NE(item, u"stale");
      EXPECT_NE(item, u"legacy,24");
    }
  }
}

TEST_F(CryptoEngine, RandomBytesComeFromTheProviderOrTheLibrary) {
  uint8_t a[32] = {}, b[32] = {};
  EXPECT_EQ(GenerateRandomBytes(32, a), 32);
  // Before this line the bytes come from the library. The selection must succeed, or the second
  // draw would not involve the provider at all.
  ASSERT_TRUE(IKwCryptoEngine::SelectRngProvider(u"default", kCryptoProviderType));
  EXPECT_TRUE(IKwCryptoEngine::VerifyRngProvider());
  EXPECT_EQ(GenerateRandomBytes(32, b), 32);
  // Both buffers start as zeros, so two calls that wrote nothing would be caught here as well. Two
  // random draws of 32 bytes are equal with a chance of 1 in 2^256.
  EXPECT_NE(std::memcmp(a, b, 32), 0);
  EXPECT_EQ(GenerateRandomBytes(-1, b), 0);
}

TEST_F(CryptoEngine, AesKeyImportKnowsTheThreeSizes) {
  auto provider = IKwCryptoProvider::Acquire("default", kCryptoProviderType);
  ASSERT_TRUE(provider);
  for (int size : {16, 24, 32}) {
    EVP_CIPHER_CTX* ctx = IKwCryptoEngine::ImportAesKey(provider, size, nullptr);
    EXPECT_NE(ctx, nullptr) << size;
    // The caller owns the returned context. EVP_CIPHER_CTX_free accepts null, so this line also
    // holds after a failed import.
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(IKwCryptoEngine::TestAesProvider(size, provider));
  }
  // 20 bytes lies between two valid AES key sizes and must give null, not a key rounded to 16 or
  // 24.
  EXPECT_EQ(IKwCryptoEngine::ImportAesKey(provider, 20, nullptr), nullptr);
  EXPECT_EQ(IKwCryptoEngine::ImportAesKey(nullptr, 16, nullptr), nullptr);
  EXPECT_FALSE(IKwCryptoEngine::TestAesProvider(0, IKwCryptoProvider::Acquire("legacy", kCryptoProviderType)));
  // A name is never a path.
  EXPECT_FALSE(IKwCryptoProvider::Acquire("../default", kCryptoProviderType));
  EXPECT_FALSE(IKwCryptoProvider::Acquire("/usr/lib/x86_64-linux-gnu/ossl-modules/legacy.so", kCryptoProviderType));
}
