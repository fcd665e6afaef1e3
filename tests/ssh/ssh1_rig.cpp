/*
 * Sets up one client session against a local SSH1 server and tears it down again. The constructor
 * fills the settings and a temporary home folder, Connect opens the socket, swaps identification
 * lines and attaches an engine, and Handshake goes on to run the protocol. The engine is handed
 * pointers into the rig's own settings, so it should not be used after the rig is gone.
 */
#include "ssh1_rig.h"

#include <netinet/in.h>

#include "platform/message_box_flags.h"
#include "platform/socket_io.h"
#include "ssh/transport/identification_exchange.h"
#include "support/run_command.h"

namespace qvn::test {

Ssh1Rig::Ssh1Rig() {
  appSettings_.homePath.Reassign(std::u16string(home_.path().begin(), home_.path().end()).c_str());
  // The application settings are global and point into this rig, and destroying any rig clears
  // them, so two rigs should not overlap.
  SetAppSettings(&appSettings_);
  IKwConnectionParams& p = settings.connectionParams;
  p.host.AssignCString("127.0.0.1");
  p.user.AssignCString("qvn");
  p.password.AssignCString("ssh1-password");
  p.clientId = "QVN_1.1.0";
  p.callback = UiRecorder::Callback;
  p.callbackUserData = &ui;
  settings.protocolMode = kProtocolSsh1Only;
  ui.boxAnswer = IDYES;
  RunCommand("mkdir -p " + ShellQuote(home_.file("Quorvane/ssh/keys")));
}

Ssh1Rig::~Ssh1Rig() {
  // The engine says goodbye while the socket is still open; the global settings go last, after the
  // rig has let go of the engine.
  if (engine) engine->Disconnect(nullptr, 0);
  if (socket) socket->Shutdown();
  engine.reset();
  SetAppSettings(nullptr);
}

bool Ssh1Rig::Connect(int port, std::shared_ptr<IKwSSH_v1> made) {
  settings.connectionParams.port = port;
  settings.connectionParams.ipText.AssignCString("127.0.0.1");
  socket = SharedSocket::CreateTcp();
  if (!socket) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  target.sin_port = htons(uint16_t(port));
  if (ConnectSocket(*socket, target, Deadline::AfterMs(10000)) != IoStatus::kOk) return false;
  // Has to come before Attach: the identification lines are plain text, and the engine expects
  // packets from the stream.
  if (!ExchangeIdentification(settings.connectionParams, settings, *socket, Deadline::AfterMs(10000))) return false;
  engine = made ? std::move(made) : std::make_shared<IKwSSH_v1>();
  engine->Attach(socket, &settings.ssh1Prefs, &settings.connectionParams);
  return true;
}

bool Ssh1Rig::Handshake(int port) { return Connect(port) && engine->PerformHandshake(); }

void Ssh1Rig::InstallKey(const std::string& keyPath, const std::string& name) {
  const std::string folder = home_.file("Quorvane/ssh/keys/");
  RunCommand("cp " + ShellQuote(keyPath) + " " + ShellQuote(folder + name) + " && cp " + ShellQuote(keyPath + ".pub") +
             " " + ShellQuote(folder + name + ".pub"));
}

std::string Ssh1Rig::KnownHostsPath() const { return home_.file("Quorvane/ssh/known_hosts"); }
std::string Ssh1Rig::KnownHosts2Path() const { return home_.file("Quorvane/ssh/known_hosts2"); }

}  // namespace qvn::test
