// The session information of a running session, read from another thread
// while the gateway forces re-key after re-key: the text comes from the
// names the transport publishes, never from the algorithm objects that
// each re-key replaces and frees (the sanitizer runs catch a read of those).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"

using namespace qvn;
using namespace qvn::test;

TEST(SessionInfo, ReadWhileTheGatewayReKeys) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the test account needs root";
  EchoServer echo;
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["PasswordAuthentication"] = "yes";
  options.config["Ciphers"] = "aes128-ctr";
  options.config["MACs"] = "hmac-sha1";
  options.config["RekeyLimit"] = "32K";
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  ForwardSession fs(sshd.port(), account->name, account->password);
  IKwByteString before;
  EXPECT_FALSE(fs.session->GetSessionInfoText(before));
  EXPECT_TRUE(before.IsEmpty());
  fs.AddStatic(echo.port());
  ASSERT_TRUE(fs.Start()) << fs.Log() << sshd.Log();

  const std::string expected =
      "> Protocol :\nSSH2 (SSH-2.0-OpenSSH";
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> wrong{0};
  std::string firstWrong;
  std::thread reader([&] {
    while (!done.load()) {
      IKwByteString text;
      fs.session->GetSessionInfoText(text);
      std::string t = text.GetString();
      if (t.rfind(expected, 0) != 0 || t.find("\n> Cipher :\naes128-ctr\n> MAC :\nhmac-sha1\n") == std::string::npos) {
        if (wrong.fetch_add(1) == 0) firstWrong = t;
      }
      reads.fetch_add(1);
    }
  });
  auto s = ConnectLocal(fs.Port(0));
  ASSERT_TRUE(s);
  std::string why;
  EXPECT_TRUE(EchoTransfer(*s, 1 << 20, 7, &why)) << why;
  done.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0) << firstWrong;
  EXPECT_GT(reads.load(), 0);
  const std::string log = sshd.Log();
  size_t exchanges = 0;
  for (size_t at = 0; (at = log.find("SSH2_MSG_KEXINIT received", at)) != std::string::npos; ++at) ++exchanges;
  EXPECT_GE(exchanges, 5u) << "the transfer should have forced re-keys";
  EXPECT_TRUE(fs.Stop()) << fs.Log();
}
