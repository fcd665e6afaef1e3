/*
 * Tests the decision VerifyHostKey makes about a server's key: unknown, known, changed, or with a
 * known-hosts file that cannot be used. A Check bundles the connection parameters, a scripted user
 * interface and the file's path, and its Run turns a key blob into a key object and asks for the
 * verdict, 1 for accept and 0 for refuse. Boxes and disconnects go into one list, so their order
 * can be compared too. Keys and reference lines come from the OpenSSH tools.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "key_fixtures.h"
#include "foundation/app_settings.h"
#include "peers/sshd_peer.h"
#include "platform/message_box_flags.h"
#include "ssh/trust/host_key_check.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Widens one char at a time, which is right only for ASCII text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes a public key line such as "ssh-rsa AAAA... comment" and decodes its second field, which
// has to be valid base64.
std::vector<uint8_t> BlobOfPubLine(const std::string& line) {
  std::istringstream in(line);
  std::string type, base64;
  in >> type >> base64;
  std::vector<uint8_t> out(base64.size());
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const uint8_t*>(base64.data()), static_cast<int>(base64.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is dropped for each "=". For
  // "QQ==" it returns 3, the last other character is at index 1, and 3 - (4 - 1 - 1) leaves 1
  // byte.
  out.resize(static_cast<size_t>(n) - (base64.size() - base64.find_last_not_of('=') - 1));
  return out;
}

// The user interface: answers message boxes with a fixed button, records
// every box and the order of boxes and disconnects.
struct Ui {
  int32_t answer = IDYES;
  struct Box {
    std::string text, caption;
    uint32_t style;
  };
  std::vector<Box> boxes;
  std::vector<std::string> events;  // "box:<caption>" or "disconnect:<text>:<code>"

  // Static, so that it can be passed as a plain function pointer; the Ui arrives through the user
  // argument. The texts are copied into strings, and the answer goes back through the request
  // itself. Other event codes are ignored.
  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    auto* ui = static_cast<Ui*>(user);
    if (code == kEventMessageBox) {
      auto* request = reinterpret_cast<IKwMessageBoxRequest*>(data);
      ui->boxes.push_back({request->text, request->caption, request->style});
      ui->events.push_back(std::string("box:") + request->caption);
      request->result = ui->answer;
    }
    return 0;
  }
};

struct Check {
  Ui ui;
  IKwConnectionParams params;
  std::string path;

  Check(const std::string& host, int port, const std::string& knownHosts) : path(knownHosts) {
    params.host.ResetTo(host.c_str());
    params.port = port;
    params.callback = Ui::Callback;
    // The parameters keep the address of this object's ui, so a Check must not be copied or moved
    // once it is built.
    params.callbackUserData = &ui;
  }

  int Run(const std::string& type, const std::vector<uint8_t>& blob) {
    auto key = CreateHostKey(type.c_str());
    EXPECT_EQ(key->ReadBlob(blob.data(), blob.size()), 1);
    // The request takes raw pointers to this string and to the key, so both have to live until
    // VerifyHostKey returns.
    std::u16string wide = Wide(path);
    HostKeyCheck check;
    check.hostKey = key.get();
    check.params = &params;
    check.knownHostsPath = wide.c_str();
    check.disconnect = [this](const char* text, int32_t code) {
      ui.events.push_back(std::string("disconnect:") + text + ":" + std::to_string(code));
    };
    return VerifyHostKey(check);
  }
};

// The expected text comes from the library's own formatter, so the box tests show that the right
// key is named, not that the format is correct.
std::string Fingerprint(const std::vector<uint8_t>& blob) {
  IKwByteString text;
  FormatMd5FingerprintOf(text, blob.data(), blob.size());
  return text.GetString();
}

std::string UnknownText(const std::string& host, const std::string& type, const std::string& fingerprint) {
  return "The authenticity of host '" + host + "' can't be established. The fingerprint for the " + type +
         " key sent by the remote host is :\n\n" + fingerprint +
         "\n\nAre you sure you want to continue connecting and add the fingerprint to the known host list?";
}

}  // namespace

TEST(HostKeyCheck, AcceptedKeysAreStoredAsSshKeyscanWritesThem) {
  // OpenSSH servers do not offer ssh-dss by default, so the second key type needs the legacy
  // options.
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  SshdPeer sshd(options);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  TempDir dir;
  Check check("127.0.0.1", sshd.port(), dir.file("known_hosts2"));
  // For a port other than 22 the known-hosts format puts the host in brackets and adds the port.
  std::string hostToken = "[127.0.0.1]:" + std::to_string(sshd.port());

  std::string expectedFile;
  for (const char* type : {"ssh-rsa", "ssh-dss"}) {
    SCOPED_TRACE(type);
    // The fifth character tells the types apart: "r" in ssh-rsa, "d" in ssh-dss.
    std::vector<uint8_t> blob = BlobOfPubLine(sshd.HostPublicKey(type[4] == 'r' ? "rsa" : "dsa"));
    check.ui.boxes.clear();
    // Unknown: the question shows the plain host; Yes stores the key.
    ASSERT_EQ(check.Run(type, blob), 1);
    ASSERT_EQ(check.ui.boxes.size(), 1u);
    EXPECT_EQ(check.ui.boxes[0].text, UnknownText("127.0.0.1", type, Fingerprint(blob)));
    EXPECT_EQ(check.ui.boxes[0].caption, "Confirm | SSH2");
    // 0x34 is a yes/no box (0x04) with the warning icon (0x30).
    EXPECT_EQ(check.ui.boxes[0].style, 0x34u);

    // The stored line is the one ssh-keyscan prints for the same server.
    std::string scanned;
    std::istringstream lines(MustRun("ssh-keyscan -T 60 -p " + std::to_string(sshd.port()) + " -t " +
                                     (type[4] == 'r' ? "rsa" : "dsa") + " 127.0.0.1 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
      // ssh-keyscan may print comment lines that start with "#"; those are passed over and the
      // last key line is kept.
      if (!line.empty() && line[0] != '#') scanned = line;
    }
    ASSERT_FALSE(scanned.empty());
    EXPECT_EQ(scanned.substr(0, scanned.find(' ')), hostToken);
    // The expected text grows with each type, so the second round also shows that the new line is
    // appended and the first one is left as it was.
    expectedFile += scanned + "\n";
    EXPECT_EQ(ReadWholeFile(check.path), expectedFile);

    // Known now: accepted without a question.
    check.ui.boxes.clear();
    EXPECT_EQ(check.Run(type, blob), 1);
    EXPECT_TRUE(check.ui.boxes.empty());
  }
  // OpenSSH finds both entries in the file.
  std::string found = MustRun("ssh-keygen -F " + ShellQuote(hostToken) + " -f " + ShellQuote(check.path));
  EXPECT_NE(found.find("ssh-rsa"), std::string::npos) << found;
  EXPECT_NE(found.find("ssh-dss"), std::string::npos) << found;
  // Only the boxes are cleared in the loop, so this list covers all four runs: one question for
  // each type and no disconnect.
  EXPECT_EQ(check.ui.events, (std::vector<std::string>{"box:Confirm | SSH2", "box:Confirm | SSH2"}));
}

TEST(HostKeyCheck, ChangedKeyDisconnectsThenWarnsAndLeavesTheFile) {
  TempDir dir;
  // Both keys have the same type, so the second one contradicts the stored entry instead of being
  // a new type for that host.
  std::vector<uint8_t> oldKey = BlobOfPubLine(ReadWholeFile(MakeSshKeygenKey(dir, "old", "rsa", 1024) + ".pub"));
  std::vector<uint8_t> newKey = BlobOfPubLine(ReadWholeFile(MakeSshKeygenKey(dir, "new", "rsa", 1024) + ".pub"));
  Check check("gw.example", 22, dir.file("known_hosts2"));
  ASSERT_EQ(check.Run("ssh-rsa", oldKey), 1);
  std::string stored = ReadWholeFile(check.path);
  EXPECT_EQ(stored.substr(0, stored.find(' ')), "gw.example");  // port 22: the plain host

  check.ui.events.clear();
  check.ui.boxes.clear();
  // The scripted user would still answer Yes, but the answer has no say here: a changed key is
  // refused.
  EXPECT_EQ(check.Run("ssh-rsa", newKey), 0);
  // The disconnect comes first, so the connection is not held open while the warning waits for the
  // user.
  EXPECT_EQ(check.ui.events,
            (std::vector<std::string>{"disconnect:Host key verification failed.:552", "box:Host Key | SSH2"}));
  ASSERT_EQ(check.ui.boxes.size(), 1u);
  // 0x10 is the error icon with a single OK button: there is nothing to choose.
  EXPECT_EQ(check.ui.boxes[0].style, 0x10u);
  EXPECT_EQ(check.ui.boxes[0].text,
            "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!\n\nSomeone could be eavesdropping on you right now "
            "(man-in-the-middle attack)! It is also possible that the ssh-rsa host key has just been changed. The "
            "fingerprint for the ssh-rsa key sent by the remote host is :\n\n" +
                Fingerprint(newKey) + "\n\nPlease contact your system administrator and confirm the change!\n");
  EXPECT_EQ(ReadWholeFile(check.path), stored);
}

TEST(HostKeyCheck, RefusalsAndFileFailures) {
  TempDir dir;
  std::vector<uint8_t> key = BlobOfPubLine(ReadWholeFile(MakeSshKeygenKey(dir, "k", "rsa", 1024) + ".pub"));

  // No: refused, nothing stored.
  Check no("gw", 2222, dir.file("known_hosts2"));
  no.ui.answer = IDNO;
  EXPECT_EQ(no.Run("ssh-rsa", key), 0);
  // Here the order is the other way round, as the disconnect follows from the user's answer.
  EXPECT_EQ(no.ui.events, (std::vector<std::string>{"box:Confirm | SSH2", "disconnect:Host key verification failed.:552"}));
  EXPECT_EQ(ReadWholeFile(no.path), "");

  // Nobody answers (no user interface): the preset Cancel refuses.
  Check nobody("gw", 2222, dir.file("known_hosts2"));
  nobody.params.callback = nullptr;
  EXPECT_EQ(nobody.Run("ssh-rsa", key), 0);

  // The file cannot be written: accepted for this session after a box.
  Check unwritable("gw", 2222, dir.file("no-such-folder/known_hosts2"));
  EXPECT_EQ(unwritable.Run("ssh-rsa", key), 1);
  // The first box is the usual question and the second reports the failed write.
  ASSERT_EQ(unwritable.ui.boxes.size(), 2u);
  EXPECT_EQ(unwritable.ui.boxes[1].text, "Updating known host file failed!");
  EXPECT_EQ(unwritable.ui.boxes[1].caption, "Error");
  EXPECT_EQ(unwritable.ui.boxes[1].style, 0x10u);

  // The file exists but cannot be read: no question, refused.
  dir.write("folder/known_hosts2/x", "");
  // The write above makes known_hosts2 a folder, so reading it as a file fails even for root,
  // which file permissions would not ensure.
  Check unreadable("gw", 2222, dir.file("folder/known_hosts2"));
  EXPECT_EQ(unreadable.Run("ssh-rsa", key), 0);
  EXPECT_EQ(unreadable.ui.events,
            (std::vector<std::string>{"disconnect:Host key verification failed.:552", "box:Error"}));
  EXPECT_EQ(unreadable.ui.boxes[0].text, "Reading known host file failed!");
}

TEST(HostKeyCheck, UsesKnownHosts2InTheSshFolderOfTheHome) {
  TempDir home;
  CAppSettings settings;
  settings.homePath.Reassign(Wide(home.path()).c_str());
  SetAppSettings(&settings);
  std::vector<uint8_t> key = BlobOfPubLine(ReadWholeFile(MakeSshKeygenKey(home, "k", "rsa", 1024) + ".pub"));
  // Only the parameters and the user interface of this Check are used. The request below leaves
  // the path unset, so it has to be worked out from the home folder in the settings.
  Check check("gw", 22, "");
  auto hostKey = CreateHostKey("ssh-rsa");
  ASSERT_EQ(hostKey->ReadBlob(key.data(), key.size()), 1);
  HostKeyCheck request;
  request.hostKey = hostKey.get();
  request.params = &check.params;
  EXPECT_EQ(VerifyHostKey(request), 1);
  // The settings are a local object, so they are withdrawn before it goes away. The last step also
  // needs them gone.
  SetAppSettings(nullptr);
  std::string stored = ReadWholeFile(home.file("Quorvane/ssh/known_hosts2"));
  EXPECT_EQ(stored.substr(0, stored.find(' ')), "gw");

  // The key is stored by now and would be accepted, so the refusal can come only from the lack of
  // a home folder.
  HostKeyCheck withoutHome = request;
  EXPECT_EQ(VerifyHostKey(withoutHome), 0);  // no settings: no file to check against
}
