#include "userauth_session_rig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/hex_text.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "ssh/session/session_callback.h"
#include "ssh/settings/session_profile_reader.h"
#include "ssh/settings/stored_password.h"
#include "key_fixtures.h"
#include "support/run_command.h"

namespace qvn::test {

namespace {

std::string Attribute(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

}  // namespace

SessionRig::SessionRig() : SessionRig(nullptr) {}

SessionRig::SessionRig(UiRecorder* sharedUi)
    : ownUi_(sharedUi ? nullptr : std::make_unique<UiRecorder>()), ui(sharedUi ? *sharedUi : *ownUi_) {
  settings_.homePath.Reassign(WidePath(home_.path()).c_str());
  // Must come before GetSshFolderPath, which finds the folder through the registered settings.
  SetAppSettings(&settings_);
  IKwWideString ssh;
  EXPECT_TRUE(GetSshFolderPath(ssh));
  keys_ = NativePath(ssh.GetString()) + "keys";
  mkdir(keys_.c_str(), 0700);
  ui.boxAnswers["Confirm | SSH2"] = 6;  // IDYES: take the server's new host key
}

SessionRig::~SessionRig() {
  // The session goes first, while the settings it may read are still registered and alive; left to
  // member order, settings_ and home_ would be destroyed before it.
  session.reset();
  SetAppSettings(nullptr);
}

void SessionRig::MakeKey(const std::string& name, const std::string& type, const std::string& passphrase,
                         int bits) const {
  std::string path = keys_ + "/" + name;
  // Only an rsa key gets -b; for other types bits is ignored.
  MustRun("ssh-keygen -q -t " + type + (type == "rsa" ? " -b " + std::to_string(bits) : std::string()) +
          " -m PEM -N " + ShellQuote(passphrase) + " -C " + ShellQuote(name) + " -f " + ShellQuote(path));
}

std::string SessionRig::PublicKeyLine(const std::string& name) const {
  return ReadWholeFile(keys_ + "/" + name + ".pub");
}

bool SessionRig::Load(const ProfileParts& parts) {
  std::string autoLogin;
  if (!parts.storedPassword.empty()) {
    IKwWideString text;
    // The stored form is built in steps: UTF-8 to wide text, scrambled, hex-encoded, then back to
    // bytes for the XML attribute, which hex digits can enter without Attribute().
    text.AssignMultiByte(parts.storedPassword.data(), int32_t(parts.storedPassword.size()), CP_UTF8);
    EXPECT_TRUE(ScrambleStoredPassword(text, true));
    HexEncodeWide(text);
    IKwByteString hex;
    hex.AssignWide(text.GetString(), text.length, CP_UTF8);
    autoLogin = std::string("<AutoLogin><Password Send=\"") + hex.GetString() + "\"/></AutoLogin>";
  }
  std::string profile =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneProfile>\r\n"
      "\t<Local BindIP=\"127.0.0.1\"><PortMap UseServerPresetPorts=\"0\"/></Local>\r\n"
      "\t<Remote Address=\"" + Attribute(parts.user) + "@127.0.0.1:" + std::to_string(parts.port) + "\">\r\n"
      "\t\t<SSH KeepAliveIdleTime=\"0\"><UserAuth Methods=\"" + Attribute(parts.methods) +
      "\" KeyFile_publickey=\"" + Attribute(parts.publicKeyFile) + "\" KeyFile_hostbased=\"" +
      Attribute(parts.hostBasedKeyFile) + "\"/></SSH>\r\n\t\t" + autoLogin +
      "\r\n\t</Remote>\r\n</QuorvaneProfile>\r\n";
  std::string path = home_.write("Quorvane/session.profiles/test.qvn", profile);
  session = std::make_unique<IKwGatewaySession>();
  uint32_t bindAddress = 0;
  IKwProfileDisplay display{&bindAddress, nullptr};
  if (!ReadSessionProfile(display, *session, WidePath(path).c_str())) return false;
  IKwConnectionParams& params = session->settings.connectionParams;
  params.callback = UiRecorder::Callback;
  params.callbackUserData = &ui;
  return true;
}

bool SessionRig::Run(int timeoutMs) {
  // Only the events of this run count (the recorder may serve several).
  size_t first = ui.Codes().size();
  if (!session || !session->StartThread()) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<int32_t> codes = ui.Codes();
    // Events are judged in order, so a start followed by an end still counts as started.
    for (size_t i = first; i < codes.size(); ++i) {
      int32_t c = codes[i];
      if (c == kEventSessionStarted) return true;
      if (c == kEventSessionDenied || c == kEventThreadEnded) return false;
    }
    // Waits only for the start event, so the wait is kept short: a denial or thread end is seen on
    // the next pass.
    ui.WaitForCode(kEventSessionStarted, 100);
  }
  ADD_FAILURE() << "the session neither started nor ended within " << timeoutMs << " ms";
  return false;
}

void SessionRig::Finish() {
  if (!session) return;
  session->Stop();
  // The destructor waits for the thread (bounded).
  session.reset();
}

}  // namespace qvn::test
