// The key-based methods against scripted servers that check the requests
// and the signatures: the key-folder scan, pass phrases, the Login Agent,
// PK_OK and the host-based request.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "foundation/app_settings.h"
#include "platform/file_system.h"
#include "ssh/link/local_address.h"
#include "ssh/session/session_callback.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/userauth/ssh2_userauth.h"
#include "ssh/userauth/ssh2_userauth_publickey.h"
#include "key_fixtures.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "userauth_harness.h"

using namespace qvn;
using namespace qvn::test;
using Strings = std::vector<std::string>;

namespace {

constexpr uint8_t kFailure = 51, kSuccess = 52, kPkOk = 60;

// A home folder whose key folder the methods scan, registered as the
// program's settings for the test.
class KeyHome {
 public:
  KeyHome() {
    settings_.homePath.Reassign(WidePath(dir_.path()).c_str());
    SetAppSettings(&settings_);
    IKwWideString ssh;
    EXPECT_TRUE(GetSshFolderPath(ssh));
    keys_ = NativePath(ssh.GetString()) + "keys";
    mkdir(keys_.c_str(), 0700);
  }
  ~KeyHome() { SetAppSettings(nullptr); }
  const std::string& keys() const { return keys_; }
  std::string file(const std::string& name) const { return keys_ + "/" + name; }
  // ssh-keygen in PEM form; the private key "name" and "name.pub".
  void MakeKey(const std::string& name, const std::string& type, const std::string& passphrase = "") const {
    MustRun("ssh-keygen -q -t " + type + " -b 1024" + " -m PEM -N " + ShellQuote(passphrase) +
            " -C " + ShellQuote(name + "-comment") + " -f " + ShellQuote(file(name)));
  }
  void Write(const std::string& name, const std::string& bytes) const { dir_.write(RelativeName(name), bytes); }

 private:
  std::string RelativeName(const std::string& name) const { return file(name).substr(dir_.path().size() + 1); }
  TempDir dir_;
  CAppSettings settings_;
  std::string keys_;
};

Bytes Failure(const std::string& methods) { return Message(kFailure).Str(methods).Bool(false); }

void ServeProbe(ScriptedPeer& peer, const std::string& methods) {
  peer.ExpectRequest("none");
  peer.Send(Failure(methods));
}

// A publickey request as the server sees it.
struct KeyRequest {
  bool signedRequest = false;
  std::string algorithm, blob, signature;
  Bytes signedPart;  // the payload before the signature string
  bool ended = false;
};

KeyRequest ReadKeyRequest(ScriptedPeer& peer, const std::string& method) {
  KeyRequest k;
  Bytes m = peer.Read();
  if (m.empty()) {
    k.ended = true;
    return k;
  }
  Fields f(m);
  UserAuthRequest head = ReadUserAuthHead(f);
  EXPECT_EQ(head.method, method);
  EXPECT_EQ(head.user, "alice");
  k.signedRequest = f.Bool();
  k.algorithm = f.Str();
  k.blob = f.Str();
  size_t consumed = m.size() - f.reader.Remaining();
  k.signedPart.assign(m.begin(), m.begin() + long(consumed));
  if (k.signedRequest) k.signature = f.Str();
  EXPECT_TRUE(f.AtEnd());
  return k;
}

// Checks a signature blob over string(session id) + data with the public
// key blob.
bool VerifiesWith(const std::string& algorithm, const std::string& blob, const std::string& signature,
                  const std::string& sessionId, const Bytes& data) {
  std::unique_ptr<IKwSSH_v2_HostKey> key = CreateHostKey(algorithm.c_str());
  if (!key || !key->ReadBlob(reinterpret_cast<const uint8_t*>(blob.data()), blob.size())) return false;
  Bytes signedData = Message(0).Str(sessionId).Raw(data).bytes;
  signedData.erase(signedData.begin());
  return key->VerifySignature(reinterpret_cast<const uint8_t*>(signature.data()), signature.size(),
                              signedData.data(), signedData.size()) == 1;
}

const std::string kSessionId = "exchange-hash-of-the-first-kex";

// Serves one publickey key: PK_OK and a verified signature when `accept`,
// else FAILURE at the query. False when the client sent nothing more.
bool ServeKey(ScriptedPeer& peer, bool accept, std::string* offered = nullptr) {
  KeyRequest q = ReadKeyRequest(peer, "publickey");
  if (q.ended) return false;
  EXPECT_FALSE(q.signedRequest) << "the query comes first";
  if (offered) *offered = q.algorithm;
  if (!accept) {
    peer.Send(Failure("publickey"));
    return true;
  }
  peer.Send(Message(kPkOk).Str(q.algorithm).Str(q.blob));
  KeyRequest s = ReadKeyRequest(peer, "publickey");
  if (s.ended) return false;
  EXPECT_TRUE(s.signedRequest);
  EXPECT_EQ(s.blob, q.blob);
  bool good = VerifiesWith(s.algorithm, s.blob, s.signature, kSessionId, s.signedPart);
  EXPECT_TRUE(good) << "signature over the session id and the request";
  Fields sig(Message(0).Raw(Bytes(s.signature.begin(), s.signature.end())));
  EXPECT_EQ(sig.Str(), s.algorithm) << "the signature blob names the key type";
  peer.Send(good ? Bytes(Message(kSuccess)) : Failure("publickey"));
  return true;
}

}  // namespace

TEST(UserAuthPublicKey, OffersTheFolderInSortedOrderAndKeepsTheAcceptedKey) {
  KeyHome home;
  home.MakeKey("zeta", "rsa");
  home.MakeKey("alpha", "dsa");
  AuthLink link;
  link.SetOrder({"publickey"});
  Strings offered(2);
  link.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    ServeKey(peer, false, &offered[0]);
    ServeKey(peer, true, &offered[1]);
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_EQ(offered, (Strings{"ssh-dss", "ssh-rsa"}));
  EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'publickey' user auth. method...",
                                    "[ WARNING ] Server rejected 'alpha' for SSH2 'publickey' user auth.",
                                    "Server accepted 'zeta' for SSH2 'publickey' user auth.",
                                    "'publickey' user auth. method succeeded!"}));
  // The accepted key went to the Login Agent with its display texts.
  ASSERT_NE(link.ui.agent.head, nullptr);
  EXPECT_STREQ(link.ui.agent.head->kind.GetString(), "ssh-rsa");
  EXPECT_EQ(std::u16string(link.ui.agent.head->text1.GetString()), u"zeta-comment");
  EXPECT_EQ(std::u16string(link.ui.agent.head->text2.GetString()), u"zeta");
  EXPECT_EQ(link.ui.agent.head->next, nullptr);
}

TEST(UserAuthPublicKey, FolderWithoutUsableKeysGivesTheErrorLine) {
  struct Case {
    const char* keyName;
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {"", {}, "[ ERROR   ] Cannot find any key file for SSH2 'publickey' user auth."},
      {"", {"notes.txt", "id_rsa"}, "[ ERROR   ] Cannot find any key file for SSH2 'publickey' user auth."},
      {"id_rsa", {"other.pub", "other"}, "[ ERROR   ] Cannot find 'id_rsa' for SSH2 'publickey' user auth."},
  };
  for (const Case& c : cases) {
    KeyHome home;
    for (const std::string& f : c.files) home.Write(f, "x");
    AuthLink link;
    link.SetOrder({"publickey"});
    link.prefs.publicKeyFile.Reassign(WidePath(c.keyName).c_str());
    link.Serve([](ScriptedPeer& peer) {
      ServeProbe(peer, "publickey");
      EXPECT_TRUE(peer.Read().empty());
    });
    EXPECT_EQ(link.Run(AuthenticateUser), 0);
    EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'publickey' user auth. method...", c.error,
                                      "'publickey' user auth. method failed!"}));
  }
}

TEST(UserAuthPublicKey, EntriesWithoutAPrivateKeyOrAsFoldersArePassedOverSilently) {
  KeyHome home;
  home.MakeKey("Key", "rsa");
  ASSERT_EQ(rename(home.file("Key.pub").c_str(), home.file("Key.PUB").c_str()), 0);
  home.MakeKey("Lonely", "rsa");
  ASSERT_EQ(unlink(home.file("Lonely").c_str()), 0);
  ASSERT_EQ(mkdir(home.file("Folder.pub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(home.file("Folder").c_str(), 0700), 0);
  home.Write("Broken.pub", "not a key\n");
  home.Write("Broken", "not a key either\n");
  AuthLink link;
  link.SetOrder({"publickey"});
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    // Only Key.PUB is offered, and accepted at once without a signature.
    KeyRequest q = ReadKeyRequest(peer, "publickey");
    EXPECT_EQ(q.algorithm, "ssh-rsa");
    peer.Send(Message(kSuccess));
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'publickey' user auth. method...",
                                    "[ WARNING ] 'Broken.pub' is corrupted or in incompatible format.",
                                    "Server accepted 'Key' for SSH2 'publickey' user auth.",
                                    "'publickey' user auth. method succeeded!"}));
}

// A key the server would take whose private file holds no key, and a public
// key file that cannot be opened (a socket where the file should be): each
// gives its warning, and the method goes on to the next key.
TEST(UserAuthPublicKey, UnreadableKeyFilesGiveTheirWarning) {
  KeyHome home;
  home.MakeKey("a_bad", "rsa");
  home.Write("a_bad", "-----BEGIN RSA PRIVATE KEY-----\n****\n-----END RSA PRIVATE KEY-----\n");
  home.MakeKey("b_socket", "rsa");
  ASSERT_EQ(unlink(home.file("b_socket.pub").c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  const std::string path = home.file("b_socket.pub");
  ASSERT_LT(path.size(), sizeof(where.sun_path));
  std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof(where)), 0);
  AuthLink link;
  link.SetOrder({"publickey"});
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    KeyRequest q = ReadKeyRequest(peer, "publickey");
    peer.Send(Message(kPkOk).Str(q.algorithm).Str(q.blob));
    EXPECT_TRUE(peer.Read().empty());  // nothing signed, nothing else offered
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  close(listener);
  EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'publickey' user auth. method...",
                                    "[ WARNING ] 'a_bad' contains invalid data.",
                                    "[ WARNING ] Opening 'b_socket.pub' failed.",
                                    "'publickey' user auth. method failed!"}));
}

TEST(UserAuthPublicKey, CancelledPassPhraseFailsThatKeyOnly) {
  KeyHome home;
  home.MakeKey("enc", "rsa", "correct horse");
  home.MakeKey("plain", "dsa");
  AuthLink link;
  link.SetOrder({"publickey"});
  link.ui.Answer(std::nullopt);
  link.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    // enc: PK_OK, then the pass phrase is cancelled and nothing is signed.
    KeyRequest q = ReadKeyRequest(peer, "publickey");
    peer.Send(Message(kPkOk).Str(q.algorithm).Str(q.blob));
    // plain: refused at the query.
    KeyRequest next = ReadKeyRequest(peer, "publickey");
    EXPECT_FALSE(next.signedRequest);
    EXPECT_EQ(next.algorithm, "ssh-dss");
    peer.Send(Failure("publickey"));
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'publickey' user auth. method...",
                                    "[ WARNING ] 'enc' private key decryption cancelled.",
                                    "[ WARNING ] Server rejected 'plain' for SSH2 'publickey' user auth.",
                                    "'publickey' user auth. method failed!"}));
  EXPECT_EQ(link.ui.Prompts(),
            Strings{"Please enter the password for the following private key file:\r\n\r\n> enc"});
  EXPECT_EQ(link.ui.Captions(), Strings{"Private Key | SSH2"});
  EXPECT_EQ(link.ui.Masked(), std::vector<int>{1});
}

TEST(UserAuthPublicKey, AgentHeldKeySignsWithoutPassPhraseOrFile) {
  KeyHome home;
  home.MakeKey("enc", "rsa", "correct horse");
  UiRecorder ui;
  {
    AuthLink first(&ui);
    first.SetOrder({"publickey"});
    ui.Answer("wrong");
    ui.Answer("correct horse");
    ui.boxAnswer = 4;  // retry after the wrong pass phrase
    first.Serve([](ScriptedPeer& peer) {
      ServeProbe(peer, "publickey");
      ServeKey(peer, true);
    });
    EXPECT_EQ(first.Run(AuthenticateUser), 1);
    EXPECT_EQ(ui.Prompts().size(), 2u);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].substr(0, 19), "Private Key | SSH2|");
  }
  // The file no longer holds a key; the agent's copy signs.
  home.Write("enc", "-----BEGIN RSA PRIVATE KEY-----\ngarbage\n-----END RSA PRIVATE KEY-----\n");
  AuthLink second(&ui);
  second.SetOrder({"publickey"});
  second.Serve([](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    ServeKey(peer, true);
  });
  EXPECT_EQ(second.Run(AuthenticateUser), 1);
  EXPECT_EQ(ui.Prompts().size(), 2u) << "no pass-phrase prompt";
}

TEST(UserAuthPublicKey, PkOkForAnotherKeyIsNoAcceptance) {
  KeyHome home;
  home.MakeKey("mine", "rsa");
  home.MakeKey("other", "rsa");
  std::string otherBlob;
  {
    IKwPublicKeyFile other;
    ASSERT_TRUE(ReadPublicKeyFile(other, WidePath(home.file("other.pub")).c_str()));
    otherBlob.assign(reinterpret_cast<char*>(other.blob.data), size_t(other.blobLength));
  }
  ASSERT_EQ(unlink(home.file("other").c_str()), 0);
  AuthLink link;
  link.SetOrder({"publickey"});
  link.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "publickey");
    KeyRequest q = ReadKeyRequest(peer, "publickey");
    peer.Send(Message(kPkOk).Str(q.algorithm).Str(otherBlob));
    EXPECT_TRUE(peer.Read().empty()) << "no signature is sent";
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 0);
  EXPECT_EQ(link.ui.Log()[1], "[ WARNING ] Server rejected 'mine' for SSH2 'publickey' user auth.");
  EXPECT_EQ(link.ui.agent.head, nullptr);
}

TEST(UserAuthHostBased, SignsTheRequestNamingTheClientHostWithTheNamedKeyOnly) {
  KeyHome home;
  home.MakeKey("host_rsa", "rsa");
  home.MakeKey("another", "dsa");
  AuthLink link(nullptr, true);
  link.SetOrder({"hostbased"});
  link.prefs.hostBasedKeyFile.Reassign(u"host_rsa");
  IKwByteString expectedHost("127.0.0.1");
  ReplaceWithReverseDnsName(expectedHost);
  link.Serve([&](ScriptedPeer& peer) {
    ServeProbe(peer, "hostbased");
    Bytes m = peer.Read();
    Fields f(m);
    UserAuthRequest head = ReadUserAuthHead(f);
    EXPECT_EQ(head.method, "hostbased");
    std::string algorithm = f.Str(), blob = f.Str(), clientHost = f.Str(), clientUser = f.Str();
    Bytes signedPart(m.begin(), m.begin() + long(m.size() - f.reader.Remaining()));
    std::string signature = f.Str();
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(algorithm, "ssh-rsa");
    EXPECT_EQ(clientHost, expectedHost.GetString());
    EXPECT_EQ(clientUser, "alice");
    EXPECT_TRUE(VerifiesWith(algorithm, blob, signature, kSessionId, signedPart));
    peer.Send(Message(kSuccess));
  });
  EXPECT_EQ(link.Run(AuthenticateUser), 1);
  EXPECT_EQ(link.ui.Log(), (Strings{"Trying 'hostbased' user auth. method...",
                                    "Server accepted 'host_rsa' for SSH2 'hostbased' user auth.",
                                    "'hostbased' user auth. method succeeded!"}));
}
