#pragma once
// IKwSsh2Channel: one SSH2 channel of the gateway connection with its two
// windows, its local socket and the thread that serves it, and the locked
// list of a connection's channels.
//
// Ownership: records are held by shared_ptr. The list holds one reference
// while the channel number is valid on the wire; the connection's thread
// holds another for as long as it runs. So removing a channel from the list
// (the gateway's CLOSE, a refused open, Stop) never frees memory that the
// thread still uses, and no thread ever waits for another to remove one.
//
// Gateway-to-local data (session thread): written to the local socket
// without blocking; what does not fit waits in the channel's queue (the
// local connection's), which the channel's own thread flushes when the
// socket is writable. The local window is given back only for bytes
// actually delivered, so the queue never holds more than the window: a slow
// local client holds only its own data and never the session thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/socket.h"
#include "platform/thread.h"
#include "ssh/connection/ssh2_channel_constants.h"
#include "ssh/codec/ssh2_packet_buffer.h"
#include "ssh/session/channel_table.h"
#include "ssh/session/local_connection.h"

namespace qvn {

struct IKwKeepAlive;

// Our side's state bits.
inline constexpr uint8_t kChannelEofSent = 0x02;
inline constexpr uint8_t kChannelClosedByUs = 0x04;
inline constexpr uint8_t kChannelFailed = 0x80;
// The gateway's side.
inline constexpr uint8_t kPeerOpenRefused = 0x01;
inline constexpr uint8_t kPeerEofReceived = 0x02;
inline constexpr uint8_t kPeerCloseReceived = 0x04;
inline constexpr uint8_t kPeerWaitingForConfirmation = 0x80;

struct IKwSsh2Channel : IKwLocalConnection {
  IKwSsh2Channel();
  IKwSsh2Channel(const IKwSsh2Channel&) = delete;
  IKwSsh2Channel& operator=(const IKwSsh2Channel&) = delete;

  uint32_t localId = 0;
  std::atomic<uint8_t> state{0};
  // Bytes the gateway still accepts, and its largest data chunk.
  std::atomic<uint32_t> remoteWindow{0};
  std::atomic<uint32_t> remoteMaxPacket{0};
  // The thread serving a connection the gateway opened (a remote forward):
  // the connect, then the relay in both directions. Accepted connections run
  // on the engine's connection threads instead.
  Thread relayThread;
  std::atomic<uint32_t> remoteId{0};
  std::atomic<uint8_t> peerState{kPeerWaitingForConfirmation};
  // Bytes the gateway may still send us.
  std::atomic<uint32_t> localWindowLeft{kChannelWindowSize};
  uint32_t localMaxPacket = kChannelMaxPacket;
  uint32_t localWindowSize = kChannelWindowSize;
  // Outgoing CHANNEL_DATA, built in place by the channel's thread.
  IKwSsh2PacketBuffer packetBuffer;
  // The gateway's reason code of a refused open.
  std::atomic<uint32_t> openFailureReason{0};
  // The local socket, the wake event (set on every change the channel's
  // thread waits for: the open answered, the remote window grown, queued
  // data, the gateway's EOF or CLOSE, a key exchange ended, Stop), the
  // keep-alive counters, the queue and the SOCKS reply are the local
  // connection's (ssh/session/local_connection.h).

  uint8_t State() const { return state.load(std::memory_order_acquire); }
  uint8_t PeerState() const { return peerState.load(std::memory_order_acquire); }
  // Sets bits and tells whether any of them was clear before.
  bool SetState(uint8_t bits) { return (state.fetch_or(bits) & bits) != bits; }
  bool SetPeerState(uint8_t bits) { return (peerState.fetch_or(bits) & bits) != bits; }
  void ClearPeerState(uint8_t bits) { peerState.fetch_and(static_cast<uint8_t>(~bits)); }

  // --- gateway-to-local data ---
  // Session thread: takes n data bytes from the gateway, within the local
  // window. Writes what the socket takes now and queues the rest. False
  // when the gateway sent more than the window allows (nothing is taken).
  bool TakeGatewayData(const uint8_t* data, uint32_t n);
  // Session thread: n data bytes from the gateway that go nowhere (extended
  // data of a type that is not forwarded). They use the window like any
  // data and count as delivered at once, so the gateway's view of the
  // window never shrinks for good. False when they pass the window.
  bool DropGatewayData(uint32_t n);
  // The delivered bytes to give back to the gateway now (0: not yet), and
  // added back to the local window.
  uint32_t TakeWindowCredit();

 private:
  bool TakeWindow(uint32_t n);
};

// The channels of one connection, by local id.
class IKwSsh2ChannelList : public IKwChannelTable<IKwSsh2Channel> {
 public:
  // A new record with the next free local id, waiting for confirmation;
  // null when memory or an event cannot be had. `prepare` fills the record
  // before it gets its number and joins the list: from then on the session
  // thread may find it by a number the gateway names, so it must never see
  // one half made.
  std::shared_ptr<IKwSsh2Channel> CreateChannel(const std::function<void(IKwSsh2Channel&)>& prepare = nullptr);
};

}  // namespace qvn
