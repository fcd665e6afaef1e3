// The connection layer on any messages from the gateway, with channels in
// every state: one waiting for its confirmation, one open whose local
// client reads, one open whose local client has gone. Confirmations,
// failures, window adjustments, data and extended data (within and past the
// window), EOF, CLOSE, channel requests, global requests and channel opens
// of every type are handled or refused; windows stay within their bounds
// and no message reaches a channel that was removed.
//
// Input: the gateway's messages (packet_script.h), given to the dispatcher.

#include <sys/socket.h>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/scripted_user.h"
#include "ssh/connection/ssh2_channel.h"
#include "ssh/forward/ssh2_port_forward.h"

using namespace qvn;

namespace {

std::shared_ptr<IKwSsh2Channel> Open(IKwSSH_v2_CLI& engine, uint32_t remoteId, std::shared_ptr<SharedSocket> local) {
  auto channel = engine.channels.CreateChannel();
  FUZZ_CHECK(channel != nullptr);
  channel->remoteId.store(remoteId);
  channel->remoteWindow.store(0x10000);
  channel->remoteMaxPacket.store(0x8000);
  channel->localSocket = std::move(local);
  channel->ClearPeerState(kPeerWaitingForConfirmation);
  return channel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer gateway;
  gateway.EndSending();
  IKwConnectionParams params;
  fuzz::ScriptedUser user;
  user.Attach(params);
  auto engine = CreateSsh2PortForward();
  engine->Attach(gateway.socket(), &params);

  auto waiting = engine->channels.CreateChannel();  // id 1
  fuzz::FakePeer reader, gone;
  auto open = Open(*engine, 7, reader.socket());  // id 2
  auto dead = Open(*engine, 9, gone.socket());    // id 3
  gone.EndSending();
  shutdown(gone.socket()->fd(), SHUT_RDWR);

  for (const std::string& m : fuzz::SplitMessages(data, size)) {
    if (!engine->DispatchMessage(reinterpret_cast<const uint8_t*>(m.data()), static_cast<int32_t>(m.size()))) break;
    gateway.Drain();
    reader.Drain();
    for (const auto& channel : {waiting, open, dead}) {
      FUZZ_CHECK(channel->localWindowLeft.load() <= channel->localWindowSize);
    }
  }
  for (const auto& channel : engine->channels.Snapshot()) {
    FUZZ_CHECK(channel == waiting || channel == open || channel == dead);
  }
  engine->Disconnect(nullptr, 0);
  return 0;
}
