// The SSH1 client's handshake against the SSH1 test server (an independent
// implementation, proven against plink and ssh1): the session key under
// both server keys, the cipher choice, small keys, the host-key check on
// "known_hosts", compression, and a server's faults.

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstring>
#include <string>
#include <vector>

#include "peers/ssh1_peer.h"
#include "platform/message_box_flags.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_session_info.h"
#include "ssh/ssh1/ssh1_session_key.h"
#include "ssh1_rig.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "  " + l + "\n";
  return out;
}

}  // namespace

// Each cipher, compressed or not, and a server that refuses compression:
// the handshake ends with the server's SUCCESS and later packets flow in
// both directions under the chosen cipher (and zlib stream).
TEST(Ssh1Handshake, EachCipherWithAndWithoutCompression) {
  struct Case {
    int cipher;
    const char* name;
    uint8_t level;
    bool serverCompresses;
    const char* infoLevel;
  } cases[] = {
      {3, "3des", 0, true, "0 (disabled)"}, {3, "3des", 6, true, "6"},
      {6, "blowfish", 0, true, "0 (disabled)"}, {6, "blowfish", 9, true, "9"},
      {2, "des", 1, true, "1"}, {2, "des", 6, false, "0 (disabled)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level));
    Ssh1ServerOptions opt;
    opt.cipherMask = {c.cipher};
    opt.acceptCompression = c.serverCompresses;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    rig.settings.ssh1Prefs.compressionLevel = c.level;
    ASSERT_TRUE(rig.Handshake(server.port())) << server.Log() << Joined(rig.ui.Log());
    EXPECT_STREQ(rig.engine->CipherName(), c.name);
    EXPECT_EQ(rig.settings.ssh1Prefs.cipherOrder[0], c.cipher);
    EXPECT_NE(server.Log().find(std::string("CIPHER ") + c.name + "\n"), std::string::npos);
    if (c.level && !c.serverCompresses) {
      EXPECT_TRUE(Contains(rig.ui.Log(), "Packet compression is disabled by the server."));
    }
    // The user name and password are gone once the handshake is done.
    EXPECT_TRUE(rig.settings.connectionParams.user.IsEmpty());
    EXPECT_TRUE(rig.settings.connectionParams.password.IsEmpty());
    IKwByteString info;
    BuildSsh1SessionInfoText(info, rig.settings.connectionParams.V_S.GetString(), *rig.engine);
    EXPECT_EQ(std::string(info.GetString()), std::string("> Protocol :\nSSH1 (SSH-1.5-QvnTestSsh1_1.0)\n> Cipher :\n") +
                                                 c.name + "\n> Compression Level :\n" + c.infoLevel);
    ASSERT_TRUE(rig.engine->StartShell(false));
    EXPECT_TRUE(rig.engine->SendIgnore());
    EXPECT_TRUE(server.WaitForLog("IGNORE", 10000)) << server.Log();
    rig.engine->Disconnect("bye", 0);
    EXPECT_TRUE(server.WaitForLog("DISCONNECT bye", 10000)) << server.Log();
    EXPECT_EQ(server.Log().find("BAD_PACKET"), std::string::npos) << server.Log();
  }
}

// Only des, 3des and blowfish count, in the order's sequence up to its
// first 0; with none of them allowed nothing is sent under a wrong name.
TEST(Ssh1Handshake, CipherChoiceAgainstTheServerMask) {
  struct Case {
    std::vector<uint8_t> order;
    std::vector<int> mask;
    const char* chosen;  // null: the exchange fails
  } cases[] = {
      {{6, 3, 2}, {2}, "des"},  // the server allows only des
      {{2, 3, 6}, {3, 6}, "3des"},
      {{1, 6, 3}, {1, 3}, "3des"},  // number 1 is no cipher of this client
      {{6, 0, 2}, {2}, nullptr},    // 0 ends the order
      {{6, 3, 2}, {}, nullptr},     // the server offers nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen ? c.chosen : "none");
    Ssh1ServerOptions opt;
    opt.cipherMask = c.mask;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    std::copy(c.order.begin(), c.order.end(), rig.settings.ssh1Prefs.cipherOrder);
    EXPECT_EQ(rig.Handshake(server.port()), c.chosen != nullptr) << server.Log();
    if (c.chosen) {
      EXPECT_STREQ(rig.engine->CipherName(), c.chosen);
    } else {
      EXPECT_EQ(rig.ui.Log(), std::vector<std::string>{
                                  "[ ERROR   ] The server supports none of the session's SSH1 ciphers (des, 3des, "
                                  "blowfish)."});
      EXPECT_TRUE(server.WaitForLog("END", 10000));
      EXPECT_EQ(server.Log().find("FLAGS"), std::string::npos) << "a session key was sent";
    }
  }
}

// Keys below 512 bits need the user's yes; keys that cannot carry the
// session key (equal lengths, too short) fail cleanly: an error line, and
// no session key goes out.
TEST(Ssh1Handshake, ServerKeySizes) {
  struct Case {
    const char* why;
    int hostBits, serverBits;
    int32_t answer;
    bool asked, ok;
    std::vector<std::string> log;
  } cases[] = {
      {"1024 and 768", 1024, 768, IDYES, false, true, {}},
      {"384-bit server key, yes", 1024, 384, IDYES, true, true, {}},
      {"384-bit server key, no", 1024, 384, IDNO, true, false, {}},
      {"384-bit server key, nobody answers", 1024, 384, IDCANCEL, true, false, {}},
      {"equal lengths", 1024, 1024, IDYES, false, false,
       {"[ ERROR   ] The server's keys cannot carry the session key (Host Key Size: 1024 bits, Server Key Size: "
        "1024 bits)."}},
      {"a 256-bit server key", 1024, 256, IDYES, false, false,
       {"[ ERROR   ] The server's keys cannot carry the session key (Host Key Size: 1024 bits, Server Key Size: "
        "256 bits)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1ServerOptions opt;
    opt.hostKeyBits = c.hostBits;
    opt.serverKeyBits = c.serverBits;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    rig.ui.boxAnswers["Confirm | SSH1 Server Host Authentication | SSH1"] = c.answer;
    EXPECT_EQ(rig.Handshake(server.port()), c.ok) << server.Log();
    std::vector<std::string> boxes = rig.ui.Boxes();
    const std::string question =
        "Confirm | SSH1 Server Host Authentication | SSH1|> Host Key Size: " + std::to_string(c.hostBits) +
        " bits\n> Server Key Size: " + std::to_string(c.serverBits) +
        " bits\n\nThe recommended size of the host key is 1024 bits, and 768 bits for the server key. The minimum "
        "size is 512 bits for the smaller key.\n\nAre you sure you want to continue connecting?\n";
    EXPECT_EQ(Contains(boxes, question), c.asked);
    std::vector<std::string> log = rig.ui.Log();
    if (c.ok) {
      EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l[0] == '['; }), 0);
    } else if (!c.log.empty()) {
      EXPECT_EQ(log, c.log);
      EXPECT_TRUE(server.WaitForLog("END", 10000));
      EXPECT_EQ(server.Log().find("FLAGS"), std::string::npos) << "a session key was sent";
    } else {
      // Refused by the user: no line, and the server is told.
      EXPECT_TRUE(log.empty()) << Joined(log);
      EXPECT_TRUE(server.WaitForLog("DISCONNECT Too small server/host key (Host Key Size: 1024 bits, Server Key "
                                    "Size: 384 bits).",
                                    10000))
          << server.Log();
    }
  }
}

// The session key is enciphered first with the key that is shorter in
// bytes (the host key on a tie, which cannot work), then with the other.
TEST(Ssh1Handshake, SessionKeyGoesUnderTheShorterKeyFirst) {
  auto generate = [](int bits) {
    IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
    EXPECT_TRUE(key.Generate(bits));
    return std::move(key.key);
  };
  uint8_t sessionKey[32], sessionId[16];
  for (int i = 0; i < 32; ++i) sessionKey[i] = uint8_t(0x30 + i);
  for (int i = 0; i < 16; ++i) sessionId[i] = uint8_t(0xC0 + i);
  struct Case {
    int hostBits, serverBits;
    bool ok;
  } cases[] = {{1024, 768, true}, {768, 1024, true}, {1024, 1024, false}, {1024, 1016, false}, {1024, 936, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hostBits) + "/" + std::to_string(c.serverBits));
    RsaPtr host = generate(c.hostBits), server = generate(c.serverBits);
    IKwByteString out;
    ASSERT_EQ(EncryptSsh1SessionKey(host.get(), server.get(), sessionKey, sessionId, out), c.ok);
    if (!c.ok) continue;
    RSA* outer = RSA_size(host.get()) <= RSA_size(server.get()) ? server.get() : host.get();
    RSA* inner = outer == server.get() ? host.get() : server.get();
    EXPECT_EQ(out.length, RSA_size(outer));
    IKwMemBlock first, second;
    int32_t n1 = 0, n2 = 0;
    ASSERT_TRUE(RsaPrivateDecrypt(outer, out.Bytes(), size_t(out.length), first, n1));
    ASSERT_TRUE(RsaPrivateDecrypt(inner, first.data, size_t(n1), second, n2));
    ASSERT_EQ(n2, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(second.data[i] ^ (i < 16 ? sessionId[i] : 0), sessionKey[i]) << i;
  }
}

// "known_hosts" in the ssh folder: the host token ("[host]:port" off port
// 22), bits, e and n in decimal; the same questions and refusals as the
// SSH2 check, with SSH1 captions.
TEST(Ssh1Handshake, HostKeyAgainstKnownHosts) {
  TempDir keys;
  std::string hostKeyFile = MakeSsh1UserKey(keys, "host");
  ASSERT_FALSE(hostKeyFile.empty());
  Ssh1ServerOptions opt;
  opt.hostKeyFile = hostKeyFile;
  Ssh1ServerPeer server(opt);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const std::string token = "[127.0.0.1]:" + std::to_string(server.port());
  const std::string line = server.hostKey().KnownHostsLine(token);
  const std::string fingerprint = server.hostKey().Md5Fingerprint();
  const std::string question = "Confirm | SSH1|The authenticity of host '127.0.0.1' can't be established. The "
                               "fingerprint for the ssh-rsa1 key sent by the remote host is :\n\n" +
                               fingerprint +
                               "\n\nAre you sure you want to continue connecting and add the fingerprint to the "
                               "known host list?";
  const std::string otherKey = token + " 1024 65537 12345678901234567890\n";
  struct Case {
    const char* why;
    const char* fileContent;  // null: no file; "DIR": a folder in its place
    int32_t answer;
    bool ok;
    std::vector<std::string> boxes;
    std::string fileAfter;
  } cases[] = {
      {"unknown, accepted", nullptr, IDYES, true, {question}, line},
      {"known", "", IDYES, true, {}, line},
      {"unknown, refused", nullptr, IDNO, false, {question}, ""},
      {"changed", "changed", IDYES, false,
       {"Host Key | SSH1|WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!\n\nSomeone could be eavesdropping on you "
        "right now (man-in-the-middle attack)! It is also possible that the ssh-rsa1 host key has just been "
        "changed. The fingerprint for the ssh-rsa1 key sent by the remote host is :\n\n" +
        fingerprint + "\n\nPlease contact your system administrator and confirm the change!\n"},
       otherKey},
      {"unreadable", "DIR", IDYES, false, {"Error|Reading known host file failed!"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1Rig rig;
    rig.ui.boxAnswer = c.answer;
    if (c.fileContent && std::string(c.fileContent) == "DIR") {
      RunCommand("mkdir -p " + ShellQuote(rig.KnownHostsPath() + "/x"));
    } else if (c.fileContent) {
      std::string content = std::string(c.fileContent) == "changed" ? otherKey : line;
      FILE* f = fopen(rig.KnownHostsPath().c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs(content.c_str(), f);
      fclose(f);
    }
    EXPECT_EQ(rig.Handshake(server.port()), c.ok);
    EXPECT_EQ(rig.ui.Boxes(), c.boxes);
    if (!c.ok) {
      EXPECT_TRUE(Contains(rig.ui.Log(), "[ ERROR   ] Host key verification failed."));
    }
    if (!c.fileContent || std::string(c.fileContent) != "DIR") {
      EXPECT_EQ(ReadWholeFile(rig.KnownHostsPath()), c.fileAfter);
    }
  }
  // Nobody to answer the question: refused.
  Ssh1Rig nobody;
  nobody.settings.connectionParams.callback = nullptr;
  EXPECT_FALSE(nobody.Handshake(server.port()));
  EXPECT_EQ(ReadWholeFile(nobody.KnownHostsPath()), "");
}

// What a misbehaving server sends is refused with its line, and the engine
// is closed: no read goes on from a stream that lost its place.
TEST(Ssh1Handshake, ServerFaultsEndTheSession) {
  struct Case {
    const char* kind;
    const char* stage;
    int bytes;
    bool compression;
    Ssh1ReadFault fault;
    const char* line;
  } cases[] = {
      {"crc", "key", 0, false, Ssh1ReadFault::kBadCrc, "Corrupted check bytes on input."},
      {"insertion", "user", 0, false, Ssh1ReadFault::kInsertion, "Corrupted check bytes on input."},
      {"long_length", "key", 0, false, Ssh1ReadFault::kBadLength, "Received a packet with a bad length (262145 bytes)."},
      {"short_length", "user", 0, false, Ssh1ReadFault::kBadLength, "Received a packet with a bad length (4 bytes)."},
      {"cut", "user", 0, false, Ssh1ReadFault::kClosed, nullptr},
      {"truncate_public_key", "", 30, false, Ssh1ReadFault::kNone, "Received a malformed public key message."},
      {"inflate_garbage", "shell", 0, true, Ssh1ReadFault::kInflate,
       "Decompressing a received packet failed: corrupt compressed data."},
      {"inflate_bomb", "shell", 0, true, Ssh1ReadFault::kInflate,
       "Decompressing a received packet failed: decompressed payload too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Ssh1ServerOptions opt;
    opt.faultKind = c.kind;
    opt.faultStage = c.stage;
    opt.faultBytes = c.bytes;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    rig.settings.ssh1Prefs.compressionLevel = c.compression ? 6 : 0;
    bool reachedShell = rig.Handshake(server.port());
    EXPECT_EQ(reachedShell, std::string(c.stage) == "shell");
    if (reachedShell) {
      ASSERT_TRUE(rig.engine->StartShell(false));
      rig.engine->RunMainLoop();
    }
    EXPECT_TRUE(rig.engine->IsClosed());
    EXPECT_EQ(rig.engine->LastReadFault(), c.fault);
    std::vector<std::string> errors;
    for (const auto& l : rig.ui.Log())
      if (l.rfind("[ ERROR", 0) == 0) errors.push_back(l);
    if (c.line) {
      EXPECT_EQ(errors, std::vector<std::string>{std::string("[ ERROR   ] ") + c.line}) << Joined(rig.ui.Log());
    } else {
      EXPECT_TRUE(errors.empty()) << Joined(errors);
    }
  }
}

// The end of a session from the server's side: its exit status is
// confirmed; its DISCONNECT reason is kept for the log.
TEST(Ssh1Handshake, ServerEndsTheSession) {
  struct Case {
    int exitAfterMs;
    std::vector<std::string> reasons;
    const char* serverSees;
    const char* collected;
  } cases[] = {
      {0, {}, "EXIT_CONFIRMATION", ""},
      {-1, {"going down", "for good"}, "END", "going down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverSees);
    Ssh1ServerOptions opt;
    opt.exitAfterShellMs = c.exitAfterMs;
    opt.disconnectAfterShell = c.reasons;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    ASSERT_TRUE(rig.Handshake(server.port()));
    ASSERT_TRUE(rig.engine->StartShell(false));
    rig.engine->RunMainLoop();
    EXPECT_TRUE(rig.engine->IsClosed());
    rig.engine->Disconnect(nullptr, -1);  // as the run ends
    EXPECT_TRUE(server.WaitForLog(c.serverSees, 10000)) << server.Log();
    EXPECT_STREQ(rig.engine->collectedServerText.GetString(), c.collected);
  }
}
