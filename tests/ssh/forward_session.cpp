/*
 * Runs a whole gateway session inside the test process and lets the test look into the engine that
 * the session creates. The constructor prepares settings, factories and connection parameters; the
 * caller then adds mappings, calls Start, and ends with Stop or the destructor. The factories
 * leave a weak pointer to the engine behind under a lock, and the inspection methods turn it into
 * a shared one just for as long as they read.
 */
#include "forward_session.h"

#include <chrono>
#include <thread>

#include "platform/message_box_flags.h"
#include "ssh/session/session_callback.h"
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"

namespace qvn::test {

ForwardSession::ForwardSession(int gatewayPort, const std::string& user, const std::string& password,
                               int32_t protocolMode, const std::string& sharedHome)
    : homePath_(sharedHome.empty() ? home_.path() : sharedHome) {
  // The path is widened one char at a time, which is right only for ASCII folder names.
  settings_.homePath.Reassign(std::u16string(homePath_.begin(), homePath_.end()).c_str());
  SetAppSettings(&settings_);
  session = std::make_unique<IKwGatewaySession>();
  events.Attach(*session);
  // The engine is made as usual; the test only keeps a weak look at it.
  session->SetSsh2EngineFactory([this] {
    std::shared_ptr<IKwSSH_v2_PortForward> engine = CreateSsh2PortForward();
    std::lock_guard<std::mutex> lock(engineLock_);
    engine_ = engine;
    return engine;
  });
  session->SetSsh1EngineFactory([this] {
    std::shared_ptr<IKwSSH_v1_PortForward> engine = CreateSsh1PortForward();
    std::lock_guard<std::mutex> lock(engineLock_);
    ssh1Engine_ = engine;
    return engine;
  });
  session->settings.protocolMode = protocolMode;
  // A new host key is accepted, as a user would on first contact.
  events.onEvent = [](int32_t code, intptr_t data) {
    // The mask strips the icon and default-button bits, so a style of 0x34 still counts as a
    // yes/no box and gets Yes.
    if (code == kEventMessageBox) {
      auto* box = reinterpret_cast<IKwMessageBoxRequest*>(data);
      box->result = (box->style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
  };
  IKwConnectionParams& p = session->settings.connectionParams;
  p.host.AssignCString("127.0.0.1");
  p.port = gatewayPort;
  p.user.AssignCString(user.c_str());
  p.password.AssignCString(password.c_str());
  ReadSshAlgorithmPrefs(session->settings, nullptr);
  mappings().defaultBindAddress = 0x7F000001;
}

ForwardSession::~ForwardSession() {
  // Members die in reverse order of declaration, so without this reset the recorder and the
  // settings would go before the session whose thread uses them.
  session.reset();
  SetAppSettings(nullptr);
}

bool ForwardSession::Start() {
  mappings().Reverse();  // the mappings were pushed; keep the order they were added in
  if (!session->StartThread()) return false;
  // 600 rounds of 100 ms allow about a minute. Looking for the thread's end between rounds makes
  // an early failure return after about one round.
  for (int i = 0; i < 600; ++i) {
    if (events.WaitForCode(kEventSessionStarted, 100)) return true;
    for (int32_t c : events.Codes()) {
      if (c == kEventThreadEnded) return false;
    }
  }
  return false;
}

// An n past the end gives 0; a negative n gives the first mapping.
int ForwardSession::Port(int n) {
  IKwPortMapping* m = mappings().first;
  while (m && n-- > 0) m = m->next;
  return m ? m->localPort : 0;
}

int ForwardSession::ChannelCount() const {
  std::shared_ptr<IKwSSH_v2_PortForward> engine;
  {
    // The lock covers only the pointer copy. The shared pointer then keeps the engine alive during
    // the count, even if the session lets go of it.
    std::lock_guard<std::mutex> lock(engineLock_);
    engine = engine_.lock();
  }
  if (engine) return int(engine->channels.Count());
  std::shared_ptr<IKwSSH_v1_PortForward> ssh1 = Ssh1Engine();
  return ssh1 ? int(ssh1->channels.Count()) : -1;
}

std::shared_ptr<IKwSSH_v1_PortForward> ForwardSession::Ssh1Engine() const {
  std::lock_guard<std::mutex> lock(engineLock_);
  return ssh1Engine_.lock();
}

std::string ForwardSession::DumpChannels() const {
  std::shared_ptr<IKwSSH_v2_PortForward> engine;
  {
    std::lock_guard<std::mutex> lock(engineLock_);
    engine = engine_.lock();
  }
  std::string out;
  // Only the SSH2 engine is dumped, so the text stays empty while an SSH1 engine runs.
  if (!engine) return out;
  for (auto& c : engine->channels.Snapshot()) {
    out += "ch " + std::to_string(c->localId) + " st " + std::to_string(c->State()) + " peer " +
           std::to_string(c->PeerState()) + " rwin " + std::to_string(c->remoteWindow.load()) + " lwin " +
           std::to_string(c->localWindowLeft.load()) + " q " + std::to_string(c->HasQueuedData()) + " ended " +
           std::to_string(c->relayThread.HasEnded()) + " failed " + std::to_string(c->LocalWriteFailed()) + "\n";
  }
  return out;
}

bool ForwardSession::WaitForChannelCount(int n, int timeoutMs) const {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  while (ChannelCount() != n) {
    if (deadline.Expired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool ForwardSession::Stop(uint32_t timeoutMs) {
  session->Stop();
  return events.WaitForEnd(timeoutMs);
}

}  // namespace qvn::test
