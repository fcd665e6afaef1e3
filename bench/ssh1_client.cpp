// qvn-bench-ssh1-client: the engine's SSH1 client as bench/ssh1_run.sh
// measures it: one session object in protocol mode 2 (SSH1 only) with one
// static mapping, logging in by password. The profile format has no SSH1
// settings, so this driver sets them from its arguments. It prints the
// connection log on standard error and "Ready!" on standard output once the
// mapping listens; SIGTERM or SIGINT stops the session.
//
//   qvn-bench-ssh1-client --home DIR --gateway PORT --user U --password P
//       --cipher 3des|blowfish|des [--level 0-9] --local PORT --dest PORT

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/app_settings.h"
#include "platform/code_page.h"
#include "platform/message_box_flags.h"
#include "platform/poll_event.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/session/session_event_text.h"

using namespace qvn;

namespace {

int gSignalPipe[2] = {-1, -1};
PollEvent* gEnded = nullptr;
const IKwConnectionParams* gParams = nullptr;

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

int32_t OnEvent(int32_t code, intptr_t data, void*) {
  if (code == kEventMessageBox) {
    // The host key of the benchmark's own server is accepted.
    auto* box = reinterpret_cast<IKwMessageBoxRequest*>(data);
    box->result = (box->style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  IKwByteString line;
  if (FormatSessionEventText(data, code, gParams->host.GetString(), gParams->ipText.GetString(),
                             uint32_t(gParams->port), line)) {
    std::fprintf(stderr, "%s\n", line.GetString());
  }
  if (code == kEventSessionStarted) {
    std::printf("Ready!\n");
    std::fflush(stdout);
  }
  if (code == kEventThreadEnded) gEnded->Set();
  return 0;
}

const char* Option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const char* home = Option(argc, argv, "--home", nullptr);
  const char* cipher = Option(argc, argv, "--cipher", "3des");
  const int gateway = std::atoi(Option(argc, argv, "--gateway", "0"));
  const int local = std::atoi(Option(argc, argv, "--local", "0"));
  const int dest = std::atoi(Option(argc, argv, "--dest", "0"));
  const int level = std::atoi(Option(argc, argv, "--level", "0"));
  if (!home || gateway <= 0 || local <= 0 || dest <= 0 || level < 0 || level > 9) {
    std::fprintf(stderr,
                 "usage: qvn-bench-ssh1-client --home DIR --gateway PORT --user U --password P "
                 "--cipher 3des|blowfish|des [--level 0-9] --local PORT --dest PORT\n");
    return 2;
  }
  const uint8_t number = std::strcmp(cipher, "des") == 0 ? kSsh1CipherDes
                         : std::strcmp(cipher, "blowfish") == 0 ? kSsh1CipherBlowfish
                                                                : kSsh1Cipher3Des;
  if (::pipe(gSignalPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  CAppSettings settings;
  IKwWideString homePath;
  homePath.AssignMultiByteString(home, CP_UTF8);
  settings.SetHomeFolder(homePath.GetString());
  SetAppSettings(&settings);
  PollEvent ended;
  gEnded = &ended;
  {
    IKwGatewaySession session;
    session.settings.protocolMode = kProtocolSsh1Only;
    IKwSsh1Prefs& prefs = session.settings.ssh1Prefs;
    prefs.cipherOrder[0] = number;
    prefs.cipherOrder[1] = prefs.cipherOrder[2] = 0;
    prefs.authOrder[0] = kSsh1AuthPassword;
    prefs.authOrder[1] = 0;
    prefs.compressionLevel = uint8_t(level);
    IKwConnectionParams& params = session.settings.connectionParams;
    params.host.AssignCString("127.0.0.1");
    params.port = gateway;
    params.user.AssignCString(Option(argc, argv, "--user", "qvn"));
    params.password.AssignCString(Option(argc, argv, "--password", ""));
    params.callback = OnEvent;
    gParams = &params;
    session.localMappings.AddMapping("127.0.0.1", local, dest, false);
    if (!session.StartThread()) return 1;
    for (;;) {
      pollfd fds[2] = {{ended.fd(), POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents) {
        char c;
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
        session.Stop();
      }
    }
  }
  SetAppSettings(nullptr);
  return 0;
}
