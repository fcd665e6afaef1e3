// qvn-session logging in with keys from the key folder of its home: RSA and
// DSA, plain and encrypted (the pass phrase typed on standard input), and
// host-based authentication, against OpenSSH's sshd.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_string.h"
#include "key_fixtures.h"
#include "peers/host_based_login.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tool_process.h"
#include "ssh/link/local_address.h"
#include "support/free_port.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;
using Lines = std::vector<std::string>;

namespace {

// A home folder with one key in its key folder and a profile "p" with one
// dynamic mapping.
struct KeyHome {
  TempDir home;
  std::string keys() const { return home.path() + "/Quorvane/ssh/keys"; }
  // The name serves as file name and as key comment. An empty pass phrase leaves the key
  // unencrypted, and -m PEM asks for the PEM form instead of OpenSSH's own. The folder is made
  // first because ssh-keygen does not create it.
  void MakeKey(const std::string& name, const std::string& type, const std::string& passphrase) const {
    MustRun("mkdir -p " + ShellQuote(keys()));
    MustRun("ssh-keygen -q -t " + type + (type == "rsa" ? " -b 2048" : "") + " -m PEM -N " + ShellQuote(passphrase) +
            " -C " + ShellQuote(name) + " -f " + ShellQuote(keys() + "/" + name));
  }
  std::string PublicLine(const std::string& name) const { return ReadWholeFile(keys() + "/" + name + ".pub"); }
  // The arguments go into the XML unescaped, so they must not hold quotes, ampersands or angle
  // brackets. keyAttributes is ready-made attribute text and may be empty. Each call picks a fresh
  // local port for the mapping.
  void WriteProfile(const std::string& user, int port, const std::string& methods, const std::string& keyAttributes) {
    home.write("Quorvane/session.profiles/p.qvn",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneProfile>\r\n<Local BindIP=\"127.0.0.1\">"
               "<PortMap UseServerPresetPorts=\"0\"><Port Type=\"1\" Local=\"" +
                   std::to_string(FreeTcpPort()) +
                   "\"/></PortMap></Local>\r\n<Remote Address=\"" + user + "@127.0.0.1:" + std::to_string(port) +
                   "\"><SSH><UserAuth Methods=\"" + methods + "\" " + keyAttributes +
                   "/></SSH></Remote>\r\n</QuorvaneProfile>\r\n");
  }
};

// An sshd that lets the current user in with the home's key `name` only,
// and the profile for it.
std::unique_ptr<SshdPeer> StartKeySshd(KeyHome& home, const std::string& name) {
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  // With passwords off, a login cannot succeed by falling back to one.
  o.config["PasswordAuthentication"] = "no";
  auto sshd = std::make_unique<SshdPeer>(o);
  // The temporary stream is closed at the end of this statement, so the key is on disk before sshd
  // starts.
  std::ofstream(sshd->AuthorizedKeysFile(), std::ios::app) << home.PublicLine(name);
  EXPECT_TRUE(sshd->Start()) << sshd->Log();
  // Written after the start, with the port of the running sshd.
  home.WriteProfile(CurrentUserName(), sshd->port(), "publickey", "");
  return sshd;
}

// Compares whole lines, so a longer line that merely contains the text does not count.
bool HasLine(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(QvnSessionAuth, LogsInWithRsaAndDsaKeysPlainAndEncrypted) {
  struct Case {
    std::string type, passphrase;
  } cases[] = {{"rsa", ""}, {"rsa", "rsa key pass"}, {"dsa", ""}, {"dsa", "dsa key pass"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + (c.passphrase.empty() ? " plain" : " encrypted"));
    KeyHome home;
    std::string name = "id_" + c.type;
    home.MakeKey(name, c.type, c.passphrase);
    auto started = StartKeySshd(home, name);
    SshdPeer& sshd = *started;
    ToolProcess tool;
    ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.home.path(), "--yes", "p"}));
    // Only an encrypted key brings up a prompt; for a plain one the test goes straight on to
    // "Ready!".
    if (!c.passphrase.empty()) {
      ASSERT_TRUE(tool.WaitForStderr("[Private Key | SSH2]")) << tool.Stderr();
      EXPECT_TRUE(tool.WaitForStderr("Please enter the password for the following private key file:"));
      ASSERT_TRUE(tool.WriteInput(c.passphrase + "\n"));
    }
    ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr() << sshd.Log();
    // The server's own log confirms the method, independently of what the tool says about itself.
    EXPECT_TRUE(sshd.WaitForLog("Accepted publickey for " + CurrentUserName())) << sshd.Log();
    Lines lines = tool.Lines();
    EXPECT_TRUE(HasLine(lines, "Trying 'publickey' user auth. method...")) << tool.Stdout();
    EXPECT_TRUE(HasLine(lines, "Server accepted '" + name + "' for SSH2 'publickey' user auth.")) << tool.Stdout();
    EXPECT_TRUE(HasLine(lines, "'publickey' user auth. method succeeded!")) << tool.Stdout();
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
  }
}

TEST(QvnSessionAuth, EndOfInputAtThePassPhraseCancelsThatKey) {
  KeyHome home;
  home.MakeKey("id_rsa", "rsa", "never typed");
  auto sshd = StartKeySshd(home, "id_rsa");
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WaitForStderr("[Private Key | SSH2]")) << tool.Stderr();
  // Closed only once the prompt is up, so that the end of input is the answer to this prompt. The
  // home holds no other key and the profile allows no other method, so the session is denied.
  tool.CloseInput();
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
  Lines lines = tool.Lines();
  EXPECT_TRUE(HasLine(lines, "[ WARNING ] 'id_rsa' private key decryption cancelled.")) << tool.Stdout();
  EXPECT_TRUE(HasLine(lines, "SSH2 session denied.")) << tool.Stdout();
}

// A mistyped pass phrase: the retry box is answered Retry and the next
// input line is tried; once the input has ended the box is cancelled.
TEST(QvnSessionAuth, MistypedPassPhraseIsAskedAgain) {
  KeyHome home;
  home.MakeKey("id_rsa", "rsa", "right phrase");
  auto sshd = StartKeySshd(home, "id_rsa");
  {
    SCOPED_TRACE("then the right one");
    ToolProcess tool;
    ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.home.path(), "--yes", "p"}));
    // Both lines are written ahead and wait in the pipe. The first prompt takes the wrong phrase
    // and the second the right one, so the retry box in between must not use up a line of input.
    ASSERT_TRUE(tool.WriteInput("wrong phrase\nright phrase\n"));
    ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr();
    EXPECT_NE(tool.Stderr().find("-> retry"), std::string::npos) << tool.Stderr();
    EXPECT_TRUE(HasLine(tool.Lines(), "Server accepted 'id_rsa' for SSH2 'publickey' user auth.")) << tool.Stdout();
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
  }
  SCOPED_TRACE("then the end of input");
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WriteInput("wrong phrase\n"));
  // Waiting for the retry first makes sure that the wrong phrase has been used and that the end of
  // input meets the second prompt.
  ASSERT_TRUE(tool.WaitForStderr("-> retry")) << tool.Stderr();
  tool.CloseInput();
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
  EXPECT_TRUE(HasLine(tool.Lines(), "[ WARNING ] 'id_rsa' private key decryption cancelled.")) << tool.Stdout();
}

TEST(QvnSessionAuth, LogsInWithHostBasedAuthentication) {
  // Gives no account when the test lacks the rights to set one up, and the test is then skipped.
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  KeyHome home;
  home.MakeKey("host_key", "rsa", "");
  IKwByteString clientHost("127.0.0.1");
  // The login is set up under the reverse DNS name of the address, because host-based
  // authentication matches the client by the host name it sends.
  ReplaceWithReverseDnsName(clientHost);
  HostBasedLogin login(account->name, clientHost.GetString(), home.PublicLine("host_key"));
  ASSERT_TRUE(login.ok());
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  o.config["PasswordAuthentication"] = "no";
  o.config["HostbasedAuthentication"] = "yes";
  // The plus sign adds ssh-rsa to sshd's default list instead of replacing it; newer OpenSSH
  // releases leave it out by default.
  o.config["HostbasedAcceptedAlgorithms"] = "+ssh-rsa";
  // sshd then takes the host name from the request instead of looking up the address of the
  // connection.
  o.config["HostbasedUsesNameFromPacketOnly"] = "yes";
  // Lets sshd honour the per-user .rhosts and .shosts files, which it ignores by default.
  o.config["IgnoreRhosts"] = "no";
  SshdPeer sshd(o);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  // The attribute names the key by its file name in the home's key folder.
  home.WriteProfile(account->name, sshd.port(), "hostbased", "KeyFile_hostbased=\"host_key\"");
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr() << sshd.Log();
  EXPECT_TRUE(sshd.WaitForLog("Accepted hostbased for " + account->name)) << sshd.Log();
  EXPECT_TRUE(HasLine(tool.Lines(), "Server accepted 'host_key' for SSH2 'hostbased' user auth.")) << tool.Stdout();
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
}
