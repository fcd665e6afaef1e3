// The channel messages of an SSH1 session from the server, through the
// forwarding engine's dispatcher: open confirmations and failures, data of
// any declared length, closes and confirmations for channels that exist or
// not, the server's PORT_OPEN (refused: no remote mapping), SMSG_FAILURE and
// DISCONNECT. Two local channels exist (one confirmed, one waiting); every
// field is read within its message, and what the engine answers goes to the
// server side of the connection.
//
// Input: the server's messages (packet_script.h), each dispatched in turn.

#include <sys/socket.h>

#include <string>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_port_forward.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer peer;
  IKwSsh1Prefs prefs;
  IKwConnectionParams params;
  auto engine = std::make_shared<IKwSSH_v1_PortForward>();
  engine->Attach(peer.socket(), &prefs, &params);

  // Local ends of two channels, on socket pairs whose far ends are kept.
  int fds[2][2];
  std::shared_ptr<IKwSsh1Channel> channels[2];
  std::shared_ptr<SharedSocket> far[2];
  for (int i = 0; i < 2; ++i) {
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds[i]) == 0);
    channels[i] = engine->channels.CreateChannel(1);
    FUZZ_CHECK(channels[i]);
    channels[i]->localSocket = SharedSocket::Adopt(fds[i][0]);
    far[i] = SharedSocket::Adopt(fds[i][1]);
    channels[i]->SetState(kSsh1ChannelOpenSent);
  }
  channels[0]->SetState(kSsh1ChannelConfirmed);
  channels[0]->remoteId.store(77);
  channels[1]->ExpectOpenReply(std::string("\x05\x00\x00\x01\0\0\0\0\0\0", 10));

  for (const std::string& m : fuzz::SplitMessages(data, size)) {
    if (engine->IsClosed()) break;
    engine->DispatchMessage(int32_t(m.size()), reinterpret_cast<const uint8_t*>(m.data()));
    peer.Drain();
  }
  engine->Disconnect(nullptr, -1);
  return 0;
}
