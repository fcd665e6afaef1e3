// The engine's dispatcher on any sequence of messages from the server
// (disconnect, banner, global requests, channel opens and channel messages,
// KEXINIT, unknown numbers): it routes or ignores each, answers what must
// be answered, reports at most what it should, and ends cleanly.

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"

using namespace qvn;

namespace {

struct Events {
  int count = 0;
  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    (void)code, (void)data;
    ++static_cast<Events*>(user)->count;
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> messages = fuzz::SplitMessages(data, size);
  fuzz::FakePeer peer;
  peer.EndSending();
  IKwConnectionParams params;
  Events events;
  params.callback = Events::Callback;
  params.callbackUserData = &events;
  IKwSSH_v2_CLI engine;
  engine.Attach(peer.socket(), &params);
  size_t dispatched = 0;
  for (const std::string& m : messages) {
    ++dispatched;
    if (!engine.DispatchMessage(reinterpret_cast<const uint8_t*>(m.data()), static_cast<int32_t>(m.size()))) break;
    peer.Drain();
  }
  FUZZ_CHECK(size_t(events.count) <= dispatched + 1);
  return 0;
}
